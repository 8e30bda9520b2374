#pragma once
// CDlgCardPay: a card payment with the card number and a six-character card password
// (template 9350, "刷卡支付"), for the gateways "0031", "0036", "0045" and "0057". Modal; IDOK
// once a payment was attempted, IDCANCEL when cancelled. Refused input keeps it open with the
// offending edit emptied.

#include <wx/font.h>

#include "dialogs/skin_button.h"
#include "platform/ui/ui.h"

class CDlgCardPay : public CDialog {
public:
    static constexpr int kTemplateId = 9350;
    static constexpr int kTitleId = 9351;
    static constexpr int kCardId = 9353;
    static constexpr int kPasswordId = 9355;
    static constexpr int kPasswordLength = 6;

    explicit CDlgCardPay(wxWindow* parent);

protected:
    bool OnInitDialog() override;

private:
    void on_confirm_key();
    void on_password_change();

    CSkinButton ok_key_;
    CSkinButton cancel_key_;
    wxFont title_font_;
    wxFont edit_font_;
    wxFont label_font_;
};
