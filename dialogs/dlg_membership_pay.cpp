/*
 * Gathers an account id and a password for the current order, stores both in g_softposInterface
 * and then runs the payment. The checked radio key decides which fields are shown and which are
 * read on OK. In mobile mode the get-code key asks the gateway for an SMS code while countdown_
 * runs on the dialog's timer. Input errors go through refuse() and return before anything is
 * stored.
 */
#include "dialogs/dlg_membership_pay.h"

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

} // namespace

CDlgMembershipPay::CDlgMembershipPay(wxWindow* parent) : CDialog(kTemplateId, parent),
      countdown_(*this, get_code_key_, kCountdownTimer, kGetCodeId, kCountdownId) {
    bind_control(IDOK, ok_key_);
    bind_control(IDCANCEL, cancel_key_);
    bind_control(kGetCodeId, get_code_key_);
    map_command(kMobileModeId, [this] { on_mobile_mode_key(); });
    map_command(kCodeModeId, [this] { on_code_mode_key(); });
    map_command(kGetCodeId, [this] { on_get_code_key(); });
}

bool CDlgMembershipPay::OnInitDialog() {
    const DialogSkin& skin = skin_for(kTemplateId);
    apply_skin(*this, skin);
    title_font_ = platform::ui::point_font(240, kHeiTi);
    edit_font_ = platform::ui::point_font(160, kHeiTi);
    label_font_ = platform::ui::point_font(170, kYaHei);
    set_up_skin_key(ok_key_, 8213, 8214, skin);
    set_up_skin_key(cancel_key_, 8217, 8218, skin);
    countdown_.dress(skin);
    // The mode handlers show and hide fields but do not set the check mark themselves, so the
    // starting mode is checked here first.
    check_radio(*this, kMobileModeId, kCodeModeId);
    on_mobile_mode_key();
    set_item_look(*this, kTitleId, title_font_, kTitleColour, kSkinWhite);
    for (int id : {kMobileModeId, kCodeModeId, kSmsLabelId}) {
        set_item_look(*this, id, label_font_, kTextColour, kSkinWhite);
    }
    for (int id : {kMobileId, kSmsCodeId, kCodeId}) {
        set_item_look(*this, id, edit_font_, kTextColour, kSkinWhite);
    }
    // Needed again although the mode handler did it: the loop above has just given both radio keys
    // the plain text colour, including the selected one.
    colour_radios(*this, kMobileModeId, kCodeModeId, kSelectedColour, kTextColour);
    apply_skin_region(*this, skin);
    // False tells the framework to keep the focus as set; true would let it move to the first
    // control.
    return false; // the mode put the focus in the mobile number
}

void CDlgMembershipPay::on_mobile_mode_key() {
    show_item(kCodeId, false);
    for (int id : {kMobileId, kSmsCodeId, kGetCodeId, kSmsLabelId}) {
        show_item(id, true);
    }
    // Switching to this mode starts no countdown, so its static begins hidden.
    show_item(kCountdownId, false);
    colour_radios(*this, kMobileModeId, kCodeModeId, kSelectedColour, kTextColour);
    GotoDlgCtrl(kMobileId);
    Invalidate();
}

void CDlgMembershipPay::on_code_mode_key() {
    show_item(kCodeId, true);
    for (int id : {kMobileId, kSmsCodeId, kGetCodeId, kSmsLabelId, kCountdownId}) {
        show_item(id, false);
    }
    colour_radios(*this, kMobileModeId, kCodeModeId, kSelectedColour, kTextColour);
    GotoDlgCtrl(kCodeId);
    Invalidate();
}

// 11 characters with "1" first; the others are not examined.
bool CDlgMembershipPay::mobile_is_valid() const {
    const std::string mobile = GetDlgItemText(kMobileId).str();
    // The size test guards mobile[0] against an empty text. "1abcdefghij" passes here, so this is
    // looser than the invoice dialog's check.
    return mobile.size() == 11 && mobile[0] == '1';
}

void CDlgMembershipPay::on_get_code_key() {
    if (!mobile_is_valid()) {
        refuse("手机号码输入不正确");
        return;
    }
    // Nothing enables it again, not even a failed request, so the cashier has to reopen the dialog
    // to use a dynamic code.
    enable_item(kCodeModeId, false); // for the life of the dialog
    // Started before the gateway call, so both failure paths below have to end it; only the "0000"
    // path leaves it running.
    countdown_.start();
    g_memberReq.mer_id = g_payOrder.merId;
    g_memberReq.acc_no = GetDlgItemText(kMobileId).str();
    // Zero means the call itself failed; g_smsCodeResp is examined only after that is ruled out.
    if (g_gatewayClient.trans_check_smscode_membership(g_memberReq, &g_smsCodeResp) == 0) {
        show_message_box(gbk_text("查询失败"), gbk_text("请求服务器错误，请联系管理员"),
                         GetWindow());
        countdown_.end();
        return;
    }
    if (g_smsCodeResp.result_code == "0000") {
        return; // the server sent the SMS code; the countdown runs
    }
    countdown_.end();
    show_failure_box(CString(g_smsCodeResp.result_code), CString(g_smsCodeResp.result_desc),
                     GetWindow());
}

void CDlgMembershipPay::OnTimer(int id) {
    (void)id; // only the countdown runs
    countdown_.tick();
}

void CDlgMembershipPay::OnDestroy() {
    // Covers cancelling in the middle of a countdown, a path that does not go through OnOK.
    countdown_.stop();
}

void CDlgMembershipPay::OnOK() {
    // The checks run from the mobile number to the code and stop at the first error, so the
    // cashier sees one message at a time.
    if (radio_checked(*this, kMobileModeId)) {
        if (!mobile_is_valid()) {
            refuse("手机号码输入不正确");
            return;
        }
        const CString code = GetDlgItemText(kSmsCodeId);
        if (code.IsEmpty()) {
            refuse("验证码不可为空");
            return;
        }
        // Only the length counts: "12345" is refused, while any six characters go on to the
        // payment.
        if (code.GetLength() != 6) {
            refuse("请输入正确的验证码");
            return;
        }
        // Stopped only after every check has passed, so a refused entry leaves the countdown
        // running.
        countdown_.stop();
        g_softposInterface.set_acc_id(GetDlgItemText(kMobileId));
        g_softposInterface.set_pay_password(code);
    } else {
        const CString code = GetDlgItemText(kCodeId);
        // A member code is refused only when empty; its length and characters are not examined
        // here.
        if (code.IsEmpty()) {
            refuse("会员卡号信息不可以为空");
            return;
        }
        g_softposInterface.set_acc_id(code);
        // a dynamic code has no password: none typed in another mode or dialog goes with it
        g_softposInterface.set_pay_password(CString());
    }
    // Both values must be stored by now, because the call receives only the window.
    pay_current_order(GetWindow());
    // Reached after a failed payment too, so IDOK does not mean that the order was paid.
    EndDialog(IDOK);
}

void CDlgMembershipPay::refuse(const char* text) {
    show_message_box(gbk_text("用户错误"), gbk_text(text), GetWindow());
}
