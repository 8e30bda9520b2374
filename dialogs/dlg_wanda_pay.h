#pragma once
// CDlgWandaPay: the Wanda payment (template 9223, "万达支付"), gateway "0028", in two modes.
// ID mode: the customer's ID number asks the server for the card behind it and an SMS code
// (the get-code key, then a countdown of 60 s on timer kCountdownTimer during which the key
// is hidden and the switch to card mode is locked for good); the typed SMS code pays with
// the card number of the reply. Card mode: a card number and its password are checked with
// the server first and pay with the card number of the reply. Modal; kWandaAttempted once a
// payment was attempted, IDCANCEL when cancelled; input errors keep it open.
//
// The certificate reply is emptied before each check, so a check without a reply is never
// judged by an earlier customer's answer: it shows "请求服务器错误" and pays nothing.

#include <wx/font.h>

#include "dialogs/skin_button.h"
#include "dialogs/sms_countdown.h"
#include "platform/ui/ui.h"

constexpr int kWandaAttempted = 5;

class CDlgWandaPay : public CDialog {
public:
    static constexpr int kTemplateId = 9223;
    static constexpr int kTitleId = 9180;
    static constexpr int kIdModeId = 9181;
    static constexpr int kIdNumberId = 9182;
    static constexpr int kSmsLabelId = 9183;
    static constexpr int kGetCodeId = 9184;
    static constexpr int kSmsCodeId = 9185;
    static constexpr int kCardModeId = 9186;
    static constexpr int kCardNumberId = 9187;
    static constexpr int kPasswordLabelId = 9188;
    static constexpr int kPasswordId = 9189;
    static constexpr int kCountdownId = 9190;
    static constexpr int kCountdownTimer = 1002;

    explicit CDlgWandaPay(wxWindow* parent);

    int countdown() const { return countdown_.value(); }
    const CSkinButton& get_code_key() const { return get_code_key_; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnTimer(int id) override;
    void OnDestroy() override;

private:
    void on_id_mode_key();
    void on_card_mode_key();
    void on_get_code_key();
    bool check_certificate(const CString& number);
    void pay_by_id();
    void pay_by_card();
    void refuse(const char* text);

    CSkinButton ok_key_;
    CSkinButton cancel_key_;
    CSkinButton get_code_key_;
    wxFont title_font_;
    wxFont edit_font_;
    wxFont label_font_;
    SmsCountdown countdown_;
};
