#pragma once
// CDlgInvoiceRequest: the invoice amount of a paid order and the customer's mobile number,
// with which the cashier applies for its electronic invoice (template 9110, "申请电子发票").
// Modal; IDOK once an application was sent (whatever its outcome, told in a box or by the
// success dialog) and for Enter, which applies for nothing; IDCANCEL from its cancel key or
// Esc. An invalid mobile number keeps it open.

#include <wx/font.h>

#include "dialogs/skin_button.h"
#include "platform/platform.h"
#include "platform/ui/ui.h"

class CDlgInvoiceRequest : public CDialog {
public:
    static constexpr int kTemplateId = 9110;
    static constexpr int kTitleId = 9111;
    static constexpr int kAmountLabelId = 9114;
    static constexpr int kAmountId = 9115;
    static constexpr int kMobileLabelId = 9116;
    static constexpr int kMobileId = 9117;
    static constexpr int kSubmitId = 9118;
    static constexpr int kCancelId = 9119;
    static constexpr int kMobileLength = 11;

    explicit CDlgInvoiceRequest(wxWindow* parent = nullptr);

    // The amount in fen as decimal text, shown in yuan; its characters are taken as they are.
    void set_amount(const std::string& fen);
    const std::string& amount_text() const { return amount_text_; }

protected:
    bool OnInitDialog() override;

private:
    void on_mobile_change();
    void on_submit_key();
    bool is_valid_mobile() const;

    CSkinButton submit_key_;
    CSkinButton cancel_key_;
    wxFont title_font_;
    wxFont label_font_;
    wxFont amount_font_;
    wxFont edit_font_;
    std::string amount_text_ = "0.00";
};

// What the mobile field takes: exactly 11 characters, all digits, the first "1".
bool is_valid_invoice_mobile(const std::string& mobile);
