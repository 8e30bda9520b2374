#include "dialogs/dlg_invoice_request.h"

#include <cctype>

#include "dialogs/dlg_invoice_outcome.h"
#include "dialogs/edit_limit.h"
#include "dialogs/message_boxes.h"
#include "dialogs/skin.h"
#include "gateway/gateway.h"
#include "service/service.h"

namespace {

const char kHeiTi[] = "\xba\xda\xcc\xe5";                 // 黑体
const char kYaHei[] = "\xce\xa2\xc8\xed\xd1\xc5\xba\xda"; // 微软雅黑
const char kYuan[] = "\xd4\xaa";                          // 元
constexpr COLORREF kTitleColour = 0x4A4A4A;
constexpr COLORREF kLabelColour = 0x686868;
constexpr COLORREF kAmountColour = 0x44A4D7;

// A plain range test does not depend on the locale, and bytes of multi-byte characters fall
// outside it whether char is signed or not.
bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}

// The server's result code, compared as the framework's CompareNoCase does (ASCII case).
bool is_success_code(const std::string& code) {
    const std::string success = "0000";
    // Equal length is required first, so "000" and "00000" both fail and the loop can index both
    // texts with one counter.
    if (code.size() != success.size()) {
        return false;
    }
    for (size_t i = 0; i < code.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(code[i])) != success[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

bool is_valid_invoice_mobile(const std::string& mobile) {
    // The length is tested before mobile[0], so an empty text is refused without reading a
    // character. "10000000000" passes; "1000000000" (ten digits) and "20000000000" do not.
    if (mobile.size() != CDlgInvoiceRequest::kMobileLength || mobile[0] != '1') {
        return false;
    }
    for (char c : mobile) {
        if (!is_ascii_digit(c)) {
            return false;
        }
    }
    return true;
}

CDlgInvoiceRequest::CDlgInvoiceRequest(wxWindow* parent) : CDialog(kTemplateId, parent) {
    bind_control(kSubmitId, submit_key_);
    bind_control(kCancelId, cancel_key_);
    // The submit key has its own id instead of IDOK, so Enter does not arrive here and cannot send
    // an application.
    map_command(kSubmitId, [this] { on_submit_key(); });
    map_command(kCancelId, [this] { OnCancel(); });
    map_change(kMobileId, [this] { on_mobile_change(); });
}

void CDlgInvoiceRequest::set_amount(const std::string& fen) {
    amount_text_ = fen_text_as_yuan(fen);
}

bool CDlgInvoiceRequest::OnInitDialog() {
    const DialogSkin& skin = skin_for(kTemplateId);
    apply_skin(*this, skin);
    title_font_ = platform::ui::point_font(240, kHeiTi);
    label_font_ = platform::ui::point_font(160, kYaHei);
    amount_font_ = platform::ui::point_font(200, kYaHei);
    edit_font_ = platform::ui::point_font(160, kYaHei);
    set_up_skin_key(submit_key_, 8213, 8214, skin);
    set_up_skin_key(cancel_key_, 8217, 8218, skin);
    set_item_look(*this, kTitleId, title_font_, kTitleColour, kSkinWhite);
    set_item_look(*this, kAmountLabelId, label_font_, kLabelColour, kSkinWhite);
    set_item_look(*this, kMobileLabelId, label_font_, kLabelColour, kSkinWhite);
    set_item_look(*this, kAmountId, amount_font_, kAmountColour, kSkinWhite);
    // The unit is appended as raw bytes to the amount text before both become one CString, so the
    // two must be in the same code page.
    SetDlgItemText(kAmountId, CString(amount_text_ + kYuan));
    if (wxWindow* edit = GetDlgItem(kMobileId)) {
        edit->SetFont(edit_font_);
    }
    return true;
}

void CDlgInvoiceRequest::on_mobile_change() {
    keep_edit_within(*this, kMobileId, kMobileLength);
}

bool CDlgInvoiceRequest::is_valid_mobile() const {
    return is_valid_invoice_mobile(GetDlgItemText(kMobileId).str());
}

void CDlgInvoiceRequest::on_submit_key() {
    // The only path that leaves the dialog open; the number stays in the field to be corrected.
    if (!is_valid_mobile()) {
        show_message_box(gbk_text("用户错误"), gbk_text("手机号码输入有误！"), GetWindow());
        return;
    }
    // The order id comes from the earlier eligibility check, so that answer must belong to the
    // order being invoiced.
    g_invoiceApplyReq.ord_id = g_hostInvoiceCheckResp.ordId.str();
    g_invoiceApplyReq.mobile = GetDlgItemText(kMobileId).str();
    // Zero is the failure return, so it is handled before a result code is looked at.
    if (g_gatewayClient.trans_invoice_apply(g_invoiceApplyReq, &g_invoiceApplyResp) == 0) {
        show_message_box(gbk_text("交易失败"), gbk_text("请求服务器错误，请联系管理员"),
                         GetWindow());
    } else if (is_success_code(g_hostInvoiceApplyResp.resultCode.str())) {
        CDlgInvoiceRequestSuccess success(GetWindow());
        success.DoModal();
    } else {
        show_message_box(gbk_text("电子发票开票失败"), g_hostInvoiceApplyResp.resultDesc,
                         GetWindow());
    }
    EndDialog(IDOK); // no second try from here
}
