#pragma once
// DialogOnsite: books an on-site collection of the running order instead of taking the money
// at the desk (template 9141, "上门收款"): the customer's mobile number and an optional
// remark go to the server as a collection order. Modal; IDOK once the request was sent,
// whatever its outcome (the host hears it from PayOnsiteResp when the main cashier dialog
// closes), IDCANCEL when cancelled; an invalid mobile number keeps it open.

#include <string>

#include <wx/font.h>

#include "dialogs/skin_button.h"
#include "platform/ui/ui.h"

// The on-site key was pressed: PayOnsiteResp := "9999", "操作失败", "", so an on-site order
// that is cancelled or fails never answers with the previous order's outcome.
void preset_pay_onsite_answer();

// 11 characters, each a digit "0" to "9", the first "1".
bool is_valid_mobile(const std::string& text);

class DialogOnsite : public CDialog {
public:
    static constexpr int kTemplateId = 9141;
    static constexpr int kMobileId = 9142;
    static constexpr int kRemarkId = 9143;
    static constexpr int kSubmitId = 9144;
    static constexpr int kCancelId = 9145;
    static constexpr int kTitleId = 9146;
    static constexpr int kMobileLabelId = 9147;
    static constexpr int kRemarkLabelId = 9148;
    static constexpr int kMobileLength = 11;

    explicit DialogOnsite(wxWindow* parent);

protected:
    bool OnInitDialog() override;

private:
    void on_submit_key();
    void on_mobile_change();

    CSkinButton submit_key_;
    CSkinButton cancel_key_;
    wxFont title_font_;
    wxFont edit_font_;
    wxFont label_font_;
};
