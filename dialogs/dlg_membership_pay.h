#pragma once
// CDlgMembershipPay: pays the order from a member account (template 9203, "会员支付"),
// gateway "0055", in two modes: the mobile number with an SMS code the server sends on the
// get-code key (then a 60 s countdown on timer kCountdownTimer, the key hidden and the
// dynamic-code mode locked for good), or the dynamic code of the member card. Modal; IDOK
// once a payment was attempted, IDCANCEL when cancelled; input errors keep it open.

#include <wx/font.h>

#include "dialogs/skin_button.h"
#include "dialogs/sms_countdown.h"
#include "platform/ui/ui.h"

class CDlgMembershipPay : public CDialog {
public:
    static constexpr int kTemplateId = 9203;
    static constexpr int kTitleId = 9212;
    static constexpr int kMobileModeId = 9204;
    static constexpr int kCodeModeId = 9205;
    static constexpr int kCodeId = 9206;
    static constexpr int kCountdownId = 9207;
    static constexpr int kMobileId = 9208;
    static constexpr int kSmsLabelId = 9209;
    static constexpr int kGetCodeId = 9210;
    static constexpr int kSmsCodeId = 9211;
    static constexpr int kCountdownTimer = 1003;

    explicit CDlgMembershipPay(wxWindow* parent);

    int countdown() const { return countdown_.value(); }

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnTimer(int id) override;
    void OnDestroy() override;

private:
    void on_mobile_mode_key();
    void on_code_mode_key();
    void on_get_code_key();
    bool mobile_is_valid() const;
    void refuse(const char* text);

    CSkinButton ok_key_;
    CSkinButton cancel_key_;
    CSkinButton get_code_key_;
    wxFont title_font_;
    wxFont edit_font_;
    wxFont label_font_;
    SmsCountdown countdown_;
};
