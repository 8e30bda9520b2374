/*
 * Runs the main cashier window and sends each payment to its channel. OnInitDialog sorts
 * g_gateList into logos, keys and the cash switch, draws the pictures into buffers, and fills in
 * the amount and order lines. Afterwards a payment starts from a scanned code, a gateway key or
 * the cash key; the first two set the gateway in g_softposInterface before going on, because later
 * steps read it there. The two layouts differ only in their ChannelLayout table. When the window
 * goes, OnDestroy answers the host.
 */
#include "dialogs/dlg_channel.h"

#include <wx/utils.h>

#include "dialogs/dlg_keyboard.h"
#include "dialogs/dlg_onsite.h"
#include "dialogs/dlg_order_details.h"
#include "dialogs/gateway_match.h"
#include "dialogs/help_page.h"
#include "dialogs/message_boxes.h"
#include "dialogs/pay_channel_dispatcher.h"
#include "dialogs/pay_tail.h"
#include "dialogs/skin.h"
#include "gateway/gateway.h"
#include "platform/ui/ui.h"
#include "service/service.h"

namespace {

const char kYaHei[] = "\xce\xa2\xc8\xed\xd1\xc5\xba\xda"; // 微软雅黑
const char kHeiTi[] = "\xba\xda\xcc\xe5";                 // 黑体
const char kKaiTi[] = "\xbf\xac\xcc\xe5_GB2312";          // 楷体_GB2312
// COLORREF keeps red in the low byte: 0x44A4D7 is red D7, green A4, blue 44.
constexpr COLORREF kAmountColour = 0x44A4D7;
constexpr COLORREF kVersionColour = 0x9B9B9B;
constexpr COLORREF kNameColour = 0x040000;
constexpr COLORREF kQuantityColour = 0x9B9B9B;
constexpr COLORREF kPriceColour = 0x44A4D7;

// The gate whose show type "01" switches the cash key on.
constexpr const char* kCashGate = "0025";
constexpr const char* kShowCash = "01";
constexpr const char* kShowLogo = "02";
constexpr const char* kShowKey = "03";

// Text over the background picture: font and colour only, the picture stays visible
// behind it (the hollow brush of the design).
void set_text_look(CDialog& dialog, int id, const wxFont& font, COLORREF colour) {
    wxWindow* control = dialog.GetDlgItem(id);
    if (!control) {
        return;
    }
    // An invalid font means "keep the control's own"; the version text is coloured this way.
    if (font.IsOk()) {
        control->SetFont(font);
    }
    control->SetForegroundColour(platform::ui::colour_from_colorref(colour));
    control->Refresh();
}

} // namespace

// clang-format off
const ChannelLayout kLargeChannelLayout = {
    CDlgChannel::kTemplateId,
    // code, close, help, details, version, amount, cash, cash greyed
    9140, 9054, 9055, 9414, 9191, 9096, 9095, 9416,
    // first logo, first gateway key
    9057, 9073,
    {9080, 9083, 9086, 9089, 9092}, // order-line names
    {9081, 9084, 9087, 9090, 9093}, // quantities
    {9082, 9085, 9088, 9091, 9094}, // prices
    wxSize(56, 64), wxSize(60, 78), // logo and key buffers
    // fonts: code, amount, names, quantities, prices
    160, 450, 130, 130, 180,
};

// Filled by position in the field order of ChannelLayout, so a value one place off still compiles
// and addresses the wrong control. Logos and keys need unbroken id runs: here 9373 to 9388 for the
// 16 logos and 9390 to 9396 for the 7 keys.
const ChannelLayout kSmallChannelLayout = {
    CDlgChannelSmall::kTemplateId,
    9369, 9371, 9372, 9415, 9397, 9398, 9389, 9417,
    9373, 9390,
    {9399, 9402, 9405, 9408, 9411},
    {9400, 9403, 9406, 9409, 9412},
    {9401, 9404, 9407, 9410, 9413},
    wxSize(32, 40), wxSize(44, 60),
    120, 360, 90, 90, 120,
};
// clang-format on

ChannelDialog::ChannelDialog(const ChannelLayout& layout, wxWindow* parent)
    : CDialog(layout.template_id, parent), layout_(layout), logo_gates_(kLogoSlots),
      key_gates_(kGatewayKeys + 1) {
    map_command(layout_.help_id, [this] { on_help_key(); });
    map_command(layout_.close_id, [this] { EndDialog(kChannelClosed); });
    // All seven keys are mapped before the gateways are counted; on_gateway_key ignores the unused
    // ones. The number is captured by value, since the loop variable is gone when the key is
    // pressed. In the large layout, key 3 is control 9075.
    for (int key = 1; key <= kGatewayKeys; ++key) {
        map_command(layout_.first_key_id + key - 1, [this, key] { on_gateway_key(key); });
    }
    map_command(layout_.cash_id, [this] { on_cash_key(); });
    map_command(layout_.details_id, [this] { on_order_details_key(); });
}

ChannelDialog::~ChannelDialog() {
    // An owner that deletes an open dialog ends it: the window goes and the host is answered.
    DestroyWindow();
}

CDlgChannel::CDlgChannel(wxWindow* parent) : ChannelDialog(kLargeChannelLayout, parent) {}

CDlgChannelSmall::CDlgChannelSmall(wxWindow* parent) : ChannelDialog(kSmallChannelLayout, parent) {}

bool ChannelDialog::OnInitDialog() {
    SetWindowText(gbk_text("Qarnet|Dravel收银系统"));
    create_fonts();
    if (wxWindow* code = GetDlgItem(layout_.code_id)) {
        code->SetFont(code_font_);
    }
    apply_skin(*this, skin_for(layout_.template_id));
    // State from an earlier opening is reset here, because OnInitDialog sets the window up from
    // scratch.
    cash_enabled_ = false;
    show_amount_and_version();
    // The buffers are complete before hook_painting takes pointers to their elements. Adding
    // elements after that could move them and leave the paint hooks pointing at freed memory.
    logo_images_.clear();
    key_images_.clear();
    for (int i = 0; i < kLogoSlots; ++i) {
        logo_images_.emplace_back(layout_.logo_size.x, layout_.logo_size.y);
    }
    for (int i = 0; i < kGatewayKeys + 1; ++i) {
        key_images_.emplace_back(layout_.key_size.x, layout_.key_size.y);
    }
    // Without gateways there is nothing to choose, so the dialog ends before any gateway or order
    // line is set up.
    if (g_gateList.empty()) {
        EndDialog(kChannelClosed);
        return true;
    }
    set_up_gateways();
    hook_painting();
    load_order_lines();
    apply_colours();
    // The focus goes to the code field so that a scanner can type into it at once; returning false
    // tells the dialog to leave that focus alone.
    GotoDlgCtrl(layout_.code_id);
    return false;
}

void ChannelDialog::create_fonts() {
    code_font_ = platform::ui::point_font(layout_.code_points, kYaHei);
    amount_font_ = platform::ui::point_font(layout_.amount_points, kHeiTi);
    name_font_ = platform::ui::point_font(layout_.name_points, kKaiTi);
    quantity_font_ = platform::ui::point_font(layout_.quantity_points, kKaiTi);
    price_font_ = platform::ui::point_font(layout_.price_points, kKaiTi);
}

void ChannelDialog::show_amount_and_version() {
    CString amount;
    amount.Format("%s", format_fen_text(CString(g_payOrder.ordAmt)).GetString());
    SetDlgItemText(layout_.amount_id, amount);
    CString version;
    version.Format("(v%s)", g_gatewayClient.config.softpos_version_id.c_str());
    SetDlgItemText(layout_.version_id, version);
}

void ChannelDialog::set_up_gateways() {
    logo_count_ = 0;
    key_count_ = 0;
    // One pass in list order, so the list decides which slot or key each gateway gets.
    for (const GateInfo& gate : g_gateList) {
        if (gate.show_type == kShowCash) {
            // Show type "01" counts only for this one gate; another gateway with that type has no
            // effect.
            if (gate.gate_id == kCashGate) {
                cash_enabled_ = true;
            }
        } else if (gate.show_type == kShowLogo) {
            // Logos beyond the sixteenth are not drawn, but their gateways still take codes, since
            // on_code_entered searches the whole g_gateList.
            if (logo_count_ < kLogoSlots) {
                ++logo_count_;
                logo_gates_[logo_count_ - 1] = gate;
                draw_logo(logo_images_[logo_count_ - 1], gate);
            }
        } else if (gate.show_type == kShowKey) {
            // A gateway past the seventh key gets no key and so cannot be chosen by hand here.
            if (key_count_ < kGatewayKeys) {
                ++key_count_;
                key_gates_[key_count_ - 1] = gate;
                draw_logo(key_images_[key_count_ - 1], gate);
            }
        }
        // else: other show types are shown nowhere
    }
    for (int slot = 1; slot <= logo_count_; ++slot) {
        show_item(layout_.first_logo_id + slot - 1, true);
    }
    for (int key = 1; key <= key_count_; ++key) {
        show_item(layout_.first_key_id + key - 1, true);
    }
    // The active and the greyed cash key are two separate controls; exactly one of them is hidden.
    if (cash_enabled_) {
        show_item(layout_.cash_inactive_id, false);
    } else {
        show_item(layout_.cash_id, false);
    }
}

// The picture is found by gate id: gateway "0031" uses 0031.jpg in the pic folder.
void ChannelDialog::draw_logo(LogoPicture& picture, const GateInfo& gate) {
    // a missing or unreadable file leaves the slot white; it still counts and shows
    picture.load(exe_path("pic") + "/" + gate.gate_id + ".jpg");
}

// Every repaint of a logo or key draws its ready-made buffer, centred, over the frame.
void ChannelDialog::hook_painting() {
    auto hook = [this](int id, const LogoPicture* picture) {
        auto* control = dynamic_cast<platform::ui::PictureCtrl*>(GetDlgItem(id));
        if (!control) {
            return;
        }
        // The hook keeps only a pointer to the picture, so the buffer must outlive the painting;
        // both vectors belong to this dialog and stay unchanged after set-up.
        control->set_paint_hook([picture](wxDC& dc, const wxSize& size) {
            const wxBitmap& bitmap = picture->bitmap();
            if (bitmap.IsOk()) {
                // Half the spare space goes on each side: a 56-pixel logo in a 60-pixel control
                // starts at x = 2. A bitmap larger than its control gets a negative offset and
                // loses its edges evenly.
                dc.DrawBitmap(bitmap, (size.x - bitmap.GetWidth()) / 2,
                              (size.y - bitmap.GetHeight()) / 2);
            }
        });
    };
    // Every slot is hooked, used or not; the buffers exist for all of them, so no index can run
    // past the end.
    for (int slot = 1; slot <= kLogoSlots; ++slot) {
        hook(layout_.first_logo_id + slot - 1, &logo_images_[slot - 1]);
    }
    for (int key = 1; key <= kGatewayKeys; ++key) {
        hook(layout_.first_key_id + key - 1, &key_images_[key - 1]);
    }
}

void ChannelDialog::load_order_lines() {
    order_items_ = parse_order_lines(g_payOrder.ordDetail);
    // Stops at whichever ends first, the rows or the order. With seven lines, five are shown and
    // all seven stay in order_items_ for the details dialog; with two, the other rows are not
    // written.
    for (int row = 0; row < kOrderRows && row < static_cast<int>(order_items_.size()); ++row) {
        const OrderItem& item = order_items_[row];
        SetDlgItemText(layout_.name_ids[row], CString(item.itemName));
        SetDlgItemText(layout_.quantity_ids[row], order_row_quantity(item));
        SetDlgItemText(layout_.price_ids[row], order_row_price(item));
    }
}

void ChannelDialog::apply_colours() {
    set_text_look(*this, layout_.amount_id, amount_font_, kAmountColour);
    set_text_look(*this, layout_.version_id, wxFont(), kVersionColour);
    for (int row = 0; row < kOrderRows; ++row) {
        set_text_look(*this, layout_.name_ids[row], name_font_, kNameColour);
        set_text_look(*this, layout_.quantity_ids[row], quantity_font_, kQuantityColour);
        set_text_look(*this, layout_.price_ids[row], price_font_, kPriceColour);
    }
}

bool ChannelDialog::PreTranslateKeyDown(int vk, int focus_id) {
    // Other keys, Esc among them, go on to the normal dialog handling.
    if (vk != platform::ui::VK_RETURN) {
        return false;
    }
    // Enter never ends the dialog; only in the code field does it do anything.
    if (focus_id == layout_.code_id) {
        on_code_entered();
    }
    return true;
}

void ChannelDialog::on_code_entered() {
    CString code = GetDlgItemText(layout_.code_id);
    if (code.IsEmpty()) {
        show_message_box(gbk_text("用户错误"), gbk_text("条码不能为空"), GetWindow());
        return;
    }
    // Searches all gateways, not just those with a logo or key; the result is an index into
    // g_gateList, negative when no rule fits.
    int index = match_gateway(g_gateList, code.str());
    if (index < 0) {
        show_no_gateway();
        return;
    }
    g_softposInterface.set_acc_id(code);
    // Code and gateway are both stored before routing, because neither the password dialog nor the
    // pay tail receives them as arguments.
    g_softposInterface.set_gateway(g_gateList[static_cast<size_t>(index)]);
    switch (route_of_code(code.str())) {
    case CodeRoute::kWrongLength:
        show_no_gateway(); // the gateway and account code stay set
        return;
    case CodeRoute::kPassword:
        // the payment-password dialog pays; whatever it did, the dialog ends then
        write_log("before CKEYBOARD", kLogDebug);
        CKEYBOARD(GetWindow()).DoModal();
        write_log("after CKEYBOARD", kLogDebug);
        EndDialog(kChannelPaid);
        return;
    case CodeRoute::kPay:
        run_pay_tail(GetWindow());
        EndDialog(kChannelPaid);
        return;
    }
}

void ChannelDialog::show_no_gateway() {
    write_log("before CDlgGeneralFailure dialog", kLogDebug);
    show_message_box(gbk_text("用户错误"), gbk_text("未找到匹配的支付网关，请手动选择！"),
                     GetWindow());
    write_log("after CDlgGeneralFailure dialog", kLogDebug);
    // Emptying the field keeps the next scan from being appended to the rejected code.
    SetDlgItemText(layout_.code_id, CString());
}

void ChannelDialog::on_help_key() {
    wxLaunchDefaultBrowser(kHelpPageUrl);
}

void ChannelDialog::on_gateway_key(int key) {
    // Keys without a gateway still have a command, and their key_gates_ entries are blank, so they
    // must stop here.
    if (key < 1 || key > key_count_) {
        return;
    }
    g_softposInterface.set_gateway(key_gates_[key - 1]);
    dispatch_gateway_key(key_gates_[key - 1].gate_id);
}

// The on-site key makes this dialog answer with the on-site record, which starts as the
// failure preset: a cancelled or failed order never reports the previous one's outcome.
void ChannelDialog::dispatch_gateway_key(const std::string& gate_id) {
    if (gate_id == "0052") {
        // Nothing in this class clears the flag again, so from here on the host gets the on-site
        // record when the window goes. The preset has to come before the dispatch, or it would
        // overwrite the outcome of the payment.
        onsite_chosen_ = true;
        preset_pay_onsite_answer();
    }
    PayChannelDispatcher(this).dispatch(gate_id);
}

void ChannelDialog::on_cash_key() {
    if (!cash_enabled_) {
        return; // the greyed key does nothing
    }
    PayChannelDispatcher(this).pay_cash();
}

void ChannelDialog::on_order_details_key() {
    // Passes on the lines already parsed at start-up, including those that did not fit into the
    // five rows.
    CDlgOrderDetails details(GetWindow(), order_items_);
    details.DoModal();
}

void ChannelDialog::OnDestroy() {
    // Every way out passes here, whether by close key, Esc, payment or deletion of the object, so
    // the host is answered even when nothing was paid. The flag selects the on-site record for the
    // answer.
    deliver_channel_dialog_answers(onsite_chosen_);
}
