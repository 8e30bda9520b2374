#pragma once
// CDlgBarcode: the code entry of a gateway key whose gateway has no dialog of its own
// (template 9363). The cashier types or scans a code; the current gateway's rule must match
// it whole; it becomes the account code and is paid, or, for a "78" code of 16 characters,
// handed to the payment-password dialog. Modal; kBarcodeAttempted once a payment was
// attempted or the password dialog was reached, IDCANCEL when cancelled. Refused input
// keeps it open with the edit emptied.

#include <wx/font.h>

#include "dialogs/skin_button.h"
#include "platform/ui/ui.h"

constexpr int kBarcodeAttempted = 5;

class CDlgBarcode : public CDialog {
public:
    static constexpr int kTemplateId = 9363;
    static constexpr int kPromptId = 9038;
    static constexpr int kCodeId = 9039;

    explicit CDlgBarcode(wxWindow* parent);

protected:
    bool OnInitDialog() override;

private:
    void on_confirm_key();
    void refuse(const char* text);

    CSkinButton ok_key_;
    CSkinButton cancel_key_;
    wxFont label_font_;
    wxFont code_font_;
};
