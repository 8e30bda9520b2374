/*
 * Asks the cashier for an amount and a remark, and hands them on only after the amount has passed
 * the check. OnOK turns the typed yuan into whole fen through parse_amount, where 0 stands for a
 * refused text. The accepted values are kept in the dialog, so the caller reads them after it has
 * ended with IDOK.
 */
#include "assistant/dlg_assist_cash_new.h"

#include <cstdint>

#include "assistant/assist_look.h"
#include "assistant/dlg_assist_message.h"
#include "gateway/gateway.h"

namespace {

constexpr int kOkHotIcon = 2027;
constexpr int kOkIcon = 2028;
constexpr int kCancelHotIcon = 2031;
constexpr int kCancelIcon = 2032;
constexpr int kCornerEllipse = 20;
constexpr COLORREF kBackColour = assist_rgb(251, 251, 251);
constexpr COLORREF kRemarkBack = assist_rgb(236, 236, 236);
constexpr COLORREF kBlack = assist_rgb(0, 0, 0);
// The largest 32-bit signed int, so the cast at the end of parse_amount keeps the value. It equals
// 21474836.47 yuan.
constexpr std::int64_t kMaxFen = 2147483647;

wxFont heiti_font(int points) {
    static const CString kHeiti(gbk_text("黑体"));
    return platform::ui::point_font(points * 10, kHeiti);
}

} // namespace

CDlgAssistCashNew::CDlgAssistCashNew(const CString& mer_name, const CString& mer_dep_id,
                                     wxWindow* parent)
    : CDialog(kTemplateId, parent), mer_name_(mer_name), mer_dep_id_(mer_dep_id) {
    bind_control(kOkId, ok_key_);
    bind_control(kCancelId, cancel_key_);
    // The keys have template ids of their own instead of IDOK and IDCANCEL, so their commands are
    // mapped here.
    map_command(kOkId, [this] { OnOK(); });
    map_command(kCancelId, [this] { EndDialog(IDCANCEL); });
}

int CDlgAssistCashNew::parse_amount(const CString& text) {
    const std::string& s = text.str();
    // ".5" is refused, but "5." passes: its decimals are empty and it gives 500 fen.
    if (s.empty() || s[0] == '.') {
        return 0;
    }
    size_t point = std::string::npos;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '.') {
            if (point != std::string::npos) {
                return 0;
            }
            point = i;
        } else if (s[i] < '0' || s[i] > '9') {
            return 0;
        }
    }
    std::string whole = point == std::string::npos ? s : s.substr(0, point);
    std::string decimals = point == std::string::npos ? std::string() : s.substr(point + 1);
    if (decimals.size() > 2) {
        return 0;
    }
    // 64 bits and a stop at the limit: no digit string can overflow
    std::int64_t yuan = 0;
    for (char digit : whole) {
        yuan = yuan * 10 + (digit - '0');
        // The limit is 21474836 yuan. As it is tested after each digit, the next step starts from
        // at most that and reaches no more than 214748369.
        if (yuan > kMaxFen / 100) {
            return 0;
        }
    }
    std::int64_t fen = yuan * 100;
    // A single decimal counts tens of fen: "5.2" gives 500 + 20 = 520, while "12.34" gives 1200 +
    // 34 = 1234.
    if (decimals.size() == 1) {
        fen += (decimals[0] - '0') * 10;
    } else if (decimals.size() == 2) {
        fen += (decimals[0] - '0') * 10 + (decimals[1] - '0');
    }
    // Catches what the yuan test lets through: "21474836.47" is accepted, "21474836.48" is one fen
    // too many. "0.00" ends here as well.
    if (fen <= 0 || fen > kMaxFen) {
        return 0;
    }
    return static_cast<int>(fen);
}

CString CDlgAssistCashNew::amount_text() const {
    CString text;
    text.Format("%d", amount_);
    return text;
}

CString CDlgAssistCashNew::remark_text() const {
    return remark_.IsEmpty() ? CString(gbk_text("Ombrix收银助手")) : remark_;
}

bool CDlgAssistCashNew::OnInitDialog() {
    set_paint_colour(kBackColour);
    amount_font_ = heiti_font(28);
    remark_font_ = assist_font(22);
    if (wxWindow* amount = GetDlgItem(kAmountId)) {
        amount->SetFont(amount_font_);
    }
    set_up_assist_key(ok_key_, kOkHotIcon, kOkIcon);
    set_up_assist_key(cancel_key_, kCancelHotIcon, kCancelIcon);
    CString label;
    label.Format("%s(%s)", mer_name_.GetString(), mer_dep_id_.GetString());
    SetDlgItemText(kLabelId, label);
    set_item_look(*this, kLabelId, remark_font_, kBlack, kBackColour);
    set_item_look(*this, kRemarkId, remark_font_, kBlack, kRemarkBack);
    set_rounded_region(kCornerEllipse);
    GotoDlgCtrl(kAmountId);
    // By the MFC convention, false says that the focus was already set, here to the amount; true
    // would let the framework choose the control.
    return false;
}

void CDlgAssistCashNew::OnOK() {
    int fen = parse_amount(GetDlgItemText(kAmountId));
    if (fen == 0) {
        show_assist_message(CString(gbk_text("用户错误")), CString(gbk_text("金额输入有误")),
                            GetWindow());
        // Comes after the message has closed, so that the cashier can correct the amount at once.
        GotoDlgCtrl(kAmountId);
        return;
    }
    // Amount and remark change only here, so a refused entry leaves the earlier values as they
    // were.
    amount_ = fen;
    remark_ = GetDlgItemText(kRemarkId);
    EndDialog(IDOK);
}
