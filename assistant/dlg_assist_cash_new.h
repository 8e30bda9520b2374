#pragma once
// CDlgAssistCashNew (template 1123): the cashier types the amount in yuan and an optional
// remark. OK (or Enter) accepts a valid amount and ends with IDOK; an invalid one shows
// "用户错误" / "金额输入有误" and keeps the dialog open with the focus in the amount. Cancel
// and Esc end it with IDCANCEL.

#include <wx/font.h>

#include "dialogs/dialogs.h"
#include "platform/platform.h"
#include "platform/ui/ui.h"

class CDlgAssistCashNew : public CDialog {
public:
    static constexpr int kTemplateId = 1123;
    static constexpr int kLabelId = 1128;
    static constexpr int kAmountId = 1127;
    static constexpr int kRemarkId = 1129;
    static constexpr int kOkId = 1125;
    static constexpr int kCancelId = 1126;

    CDlgAssistCashNew(const CString& mer_name, const CString& mer_dep_id,
                      wxWindow* parent = nullptr);

    // Yuan with at most two decimals to fen; 0 for a text that is no such amount, for 0 and
    // for more than 2147483647 fen.
    static int parse_amount(const CString& text);

    // The accepted amount in fen as "%d" ("0" before one was accepted).
    CString amount_text() const;
    // The remark as typed, or "Ombrix收银助手" when it was left empty.
    CString remark_text() const;
    int amount() const { return amount_; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    CSkinButton ok_key_;
    CSkinButton cancel_key_;
    wxFont amount_font_;
    wxFont remark_font_;
    CString remark_;
    CString mer_name_;
    CString mer_dep_id_;
    int amount_ = 0;
};
