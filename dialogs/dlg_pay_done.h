#pragma once
// CDlgPayDone: a completed payment with the invoice-able amount and the points granted, as
// the pay reply holds them (template 7100). Modal; ends with IDOK (its OK key or Enter).

#include <wx/font.h>

#include "dialogs/skin_button.h"
#include "platform/ui/ui.h"

class CDlgPayDone : public CDialog {
public:
    static constexpr int kTemplateId = 7100;
    static constexpr int kHeadlineId = 7102;
    static constexpr int kAmountLabelId = 7103;
    static constexpr int kAmountId = 7104;
    static constexpr int kPointsLabelId = 7105;
    static constexpr int kPointsId = 7106;

    explicit CDlgPayDone(wxWindow* parent = nullptr);

protected:
    bool OnInitDialog() override;

private:
    CSkinButton ok_key_;
    wxFont headline_font_;
    wxFont amount_font_;
    wxFont label_font_;
};
