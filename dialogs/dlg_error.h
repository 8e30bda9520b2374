#pragma once
// CDlgError: the result text of a refund, as the refund answer record holds it (template
// 9360). Modal; its OK key (and Enter) end it with kErrorDialogDone, Esc with IDCANCEL.

#include <wx/font.h>

#include "dialogs/skin_button.h"
#include "platform/ui/ui.h"

class CDlgError : public CDialog {
public:
    static constexpr int kTemplateId = 9360;
    static constexpr int kTextId = 9362;
    // The OK key's end code.
    static constexpr int kErrorDialogDone = 5;

    explicit CDlgError(wxWindow* parent = nullptr);

protected:
    bool OnInitDialog() override;

private:
    CSkinButton ok_key_;
    wxFont text_font_;
};
