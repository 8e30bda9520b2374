/*
 * Pays in two steps in either mode: check_certificate fills the global g_certCheckResp, then the
 * reply's shangbao_no and the typed code or password are set on g_softposInterface and
 * pay_current_order runs. ID mode spreads the steps over the get-code key and OK, so the reply
 * must last between two key presses; card mode does both on one OK. The outcome of the payment is
 * not examined here.
 */
#include "dialogs/dlg_wanda_pay.h"

#include "dialogs/message_boxes.h"
#include "dialogs/pay_current_order.h"
#include "dialogs/radio_keys.h"
#include "dialogs/skin.h"
#include "gateway/gateway.h"
#include "service/service.h"

namespace {

const char kHeiTi[] = "\xba\xda\xcc\xe5";                 // 黑体
const char kYaHei[] = "\xce\xa2\xc8\xed\xd1\xc5\xba\xda"; // 微软雅黑
constexpr COLORREF kTitleColour = 0x322D2D;
constexpr COLORREF kSelectedColour = 0x44A4C7;
constexpr COLORREF kTextColour = 0x686868;
// While shangbao_no holds this, no certificate check has answered yet.
constexpr const char* kNoCodeYet = "0";

} // namespace

// countdown_ is given get_code_key_, and the class declares it after that key: members are built
// in declaration order and destroyed in reverse, so the key outlives it.
CDlgWandaPay::CDlgWandaPay(wxWindow* parent) : CDialog(kTemplateId, parent),
      countdown_(*this, get_code_key_, kCountdownTimer, kGetCodeId, kCountdownId) {
    bind_control(IDOK, ok_key_);
    bind_control(IDCANCEL, cancel_key_);
    bind_control(kGetCodeId, get_code_key_);
    map_command(kIdModeId, [this] { on_id_mode_key(); });
    map_command(kGetCodeId, [this] { on_get_code_key(); });
    map_command(kCardModeId, [this] { on_card_mode_key(); });
}

bool CDlgWandaPay::OnInitDialog() {
    // The global may still hold an earlier customer's reply. Without this marker, OK in ID mode
    // could pay with that reply before a code was requested.
    g_certCheckResp.shangbao_no = kNoCodeYet;
    const DialogSkin& skin = skin_for(kTemplateId);
    apply_skin(*this, skin);
    title_font_ = platform::ui::point_font(240, kHeiTi);
    edit_font_ = platform::ui::point_font(160, kHeiTi);
    label_font_ = platform::ui::point_font(170, kYaHei);
    set_up_skin_key(ok_key_, 8213, 8214, skin);
    set_up_skin_key(cancel_key_, 8217, 8218, skin);
    countdown_.dress(skin);
    check_radio(*this, kIdModeId, kCardModeId);
    // Called by hand to hide the card fields and set the focus, as a click on the radio would.
    on_id_mode_key();
    set_item_look(*this, kTitleId, title_font_, kTitleColour, kSkinWhite);
    for (int id : {kIdModeId, kCardModeId}) {
        set_item_look(*this, id, label_font_, kTextColour, kSkinWhite);
    }
    for (int id : {kIdNumberId, kCardNumberId, kSmsCodeId, kPasswordId}) {
        set_item_look(*this, id, edit_font_, kTextColour, kSkinWhite);
    }
    for (int id : {kSmsLabelId, kPasswordLabelId}) {
        set_item_look(*this, id, label_font_, kTextColour, kSkinWhite);
    }
    // Needed again after on_id_mode_key, because the loop above gave both radios the plain colour.
    colour_radios(*this, kIdModeId, kCardModeId, kSelectedColour, kTextColour);
    apply_skin_region(*this, skin);
    return false; // the mode put the focus in the ID number
}

// Shows and hides the same seven items as on_card_mode_key, the other way round; an item added to
// one mode belongs in both methods. Typed text is not cleared on a switch.
void CDlgWandaPay::on_id_mode_key() {
    for (int id : {kCardNumberId, kPasswordId, kPasswordLabelId}) {
        show_item(id, false);
    }
    for (int id : {kIdNumberId, kGetCodeId, kSmsCodeId, kSmsLabelId}) {
        show_item(id, true);
    }
    colour_radios(*this, kIdModeId, kCardModeId, kSelectedColour, kTextColour);
    GotoDlgCtrl(kIdNumberId);
    Invalidate();
}

void CDlgWandaPay::on_card_mode_key() {
    for (int id : {kCardNumberId, kPasswordId, kPasswordLabelId}) {
        show_item(id, true);
    }
    for (int id : {kIdNumberId, kGetCodeId, kSmsCodeId, kSmsLabelId}) {
        show_item(id, false);
    }
    colour_radios(*this, kIdModeId, kCardModeId, kSelectedColour, kTextColour);
    GotoDlgCtrl(kCardNumberId);
    Invalidate();
}

void CDlgWandaPay::on_get_code_key() {
    const CString id_number = GetDlgItemText(kIdNumberId);
    if (id_number.IsEmpty()) {
        refuse("身份证不可以为空");
        return;
    }
    // Resident ID numbers have 15 characters in the old form and 18 in the present one. Only the
    // length is tested, so a final X passes.
    if (id_number.GetLength() != 15 && id_number.GetLength() != 18) {
        refuse("输入正确的身份信息");
        return;
    }
    enable_item(kCardModeId, false); // for the life of the dialog
    // Started before the request, so each path below that brings no code has to end it.
    countdown_.start();
    if (!check_certificate(id_number)) {
        countdown_.end();
        // The check emptied the reply, marker included. Unless it is put back, pay_by_id would
        // take the empty reply for an answer instead of asking for a code first.
        g_certCheckResp.shangbao_no = kNoCodeYet; // nothing was requested
        return;
    }
    if (g_certCheckResp.result_code == "0000") {
        return; // the server sent the SMS code; the countdown runs
    }
    // A refused reply stays in the global; pay_by_id later turns it down by its result_code.
    countdown_.end();
    show_failure_box(CString(g_certCheckResp.result_code), CString(g_certCheckResp.result_desc),
                     GetWindow());
}

// False (after its box) when no reply came.
bool CDlgWandaPay::check_certificate(const CString& number) {
    g_certCheckReq.cert_type = "01";
    g_certCheckReq.cert_no = number.str();
    g_certCheckReq.name.clear();
    g_certCheckResp = CertCheckReply{};
    if (g_softposInterface.wanda_check_cert() == 0) {
        show_message_box(gbk_text("交易失败"), gbk_text("请求服务器错误，请联系管理员"),
                         GetWindow());
        return false;
    }
    return true;
}

void CDlgWandaPay::OnTimer(int id) {
    (void)id; // only the countdown runs
    countdown_.tick();
}

void CDlgWandaPay::OnDestroy() {
    // Cancelling can come in mid-countdown; the timer must not run on after the window is gone.
    countdown_.stop();
}

void CDlgWandaPay::OnOK() {
    if (radio_checked(*this, kIdModeId)) {
        pay_by_id();
    } else {
        pay_by_card();
    }
}

void CDlgWandaPay::pay_by_id() {
    const CString code = GetDlgItemText(kSmsCodeId);
    if (code.IsEmpty()) {
        refuse("验证码不可为空");
        return;
    }
    if (code.GetLength() != 6) {
        refuse("请输入正确的验证码");
        return;
    }
    // Tested before result_code, because OnInitDialog resets only shangbao_no and an old "0000"
    // may still stand beside it.
    if (g_certCheckResp.shangbao_no == kNoCodeYet) {
        refuse("请先获取验证码后再支付");
        return;
    }
    if (g_certCheckResp.result_code != "0000") {
        show_failure_box(CString(g_certCheckResp.result_code),
                         CString(g_certCheckResp.result_desc), GetWindow());
        return;
    }
    // Stopped first, so no tick reaches the dialog while the payment runs.
    countdown_.stop();
    // Both values must be set before pay_current_order, which gets only the parent window. The SMS
    // code travels in the password's place.
    g_softposInterface.set_acc_id(CString(g_certCheckResp.shangbao_no));
    g_softposInterface.set_pay_password(code);
    pay_current_order(GetWindow());
    EndDialog(kWandaAttempted);
}

void CDlgWandaPay::pay_by_card() {
    const CString card = GetDlgItemText(kCardNumberId);
    const CString password = GetDlgItemText(kPasswordId);
    if (card.IsEmpty()) {
        refuse("卡号不可为空");
        return;
    }
    if (password.IsEmpty()) {
        refuse("密码不可为空");
        return;
    }
    // Only the card number goes into the check; the password is first used for the payment. Each
    // OK runs a new check, so after a failure the cashier can correct the input and try again.
    if (!check_certificate(card)) {
        return;
    }
    if (g_certCheckResp.result_code != "0000") {
        show_failure_box(CString(g_certCheckResp.result_code),
                         CString(g_certCheckResp.result_desc), GetWindow());
        return;
    }
    g_softposInterface.set_acc_id(CString(g_certCheckResp.shangbao_no));
    g_softposInterface.set_pay_password(password);
    pay_current_order(GetWindow());
    EndDialog(kWandaAttempted);
}

// Takes the plain literal and converts it here, so callers must not pass text that already went
// through gbk_text.
void CDlgWandaPay::refuse(const char* text) {
    show_message_box(gbk_text("用户错误"), gbk_text(text), GetWindow());
}
