#pragma once
// CDlgSuccess: a success with a text its caller sets, "交易成功" unless set (template 9214).
// Modal; ends with IDOK (its OK key or Enter).

#include <wx/font.h>

#include "dialogs/skin_button.h"
#include "platform/platform.h"
#include "platform/ui/ui.h"

class CDlgSuccess : public CDialog {
public:
    static constexpr int kTemplateId = 9214;
    static constexpr int kTextId = 9215;

    explicit CDlgSuccess(wxWindow* parent = nullptr);

    // The text under the tick (GBK); set before the modal run.
    void set_text(const CString& text) { text_ = text; }

protected:
    bool OnInitDialog() override;

private:
    CSkinButton ok_key_;
    wxFont text_font_;
    CString text_;
};
