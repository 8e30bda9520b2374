#pragma once
// CDlgRefundConfirm: the paid order and the amount to refund, as the refund request holds
// them, before the refund is sent (template 9172). Modal; IDOK from the confirm key means
// refund, anything else means no refund.

#include <string>
#include <wx/font.h>

#include "dialogs/skin_button.h"
#include "platform/platform.h"
#include "platform/ui/ui.h"

class CDlgRefundConfirm : public CDialog {
public:
    static constexpr int kTemplateId = 9172;
    static constexpr int kHeadlineId = 9173;
    static constexpr int kOrderIdId = 9174;
    static constexpr int kOrderAmountId = 9175;
    static constexpr int kRefundAmountId = 9176;

    explicit CDlgRefundConfirm(wxWindow* parent);

protected:
    bool OnInitDialog() override;
    // The refund request's spare text is emptied, then IDOK.
    void OnOK() override;

private:
    CSkinButton confirm_key_;
    CSkinButton cancel_key_;
    wxFont headline_font_;
    wxFont text_font_;
    wxFont amount_font_;
};

// "￥ " and the yuan text of a fen text taken as it is, digits or not: "" gives 0.00, one
// character c gives 0.0c, two give 0. and them, a longer text a point before its last two.
CString refund_yuan_text(const std::string& fen);
