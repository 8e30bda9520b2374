#pragma once
// CKEYBOARD: the payment password of a "78" member code (template 9356): exactly six
// characters (a longer text, typed or pasted, keeps its first six), stored as the payment
// password and paid with the account code stored before. Modal; IDOK once a payment was
// attempted, IDCANCEL when cancelled.

#include <wx/font.h>

#include "dialogs/skin_button.h"
#include "platform/ui/ui.h"

class CKEYBOARD : public CDialog {
public:
    static constexpr int kTemplateId = 9356;
    static constexpr int kPromptId = 9358;
    static constexpr int kPasswordId = 9359;
    static constexpr int kPasswordLength = 6;

    explicit CKEYBOARD(wxWindow* parent);

protected:
    bool OnInitDialog() override;

private:
    void on_confirm_key();
    void on_password_change();

    CSkinButton ok_key_;
    CSkinButton cancel_key_;
    wxFont label_font_;
    wxFont password_font_;
};
