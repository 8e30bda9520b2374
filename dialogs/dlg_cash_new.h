#pragma once
// CDlgCashNew: the cash entry of the cash channel (template 9311). It shows the amount due;
// the cashier types the amount received on the numeric keypad (CashInput's rules) and sees
// the change. Modal; IDOK from the confirm key or Enter whatever was typed, IDCANCEL from
// the cancel key or Esc. The received amount stays inside the dialog.

#include <wx/font.h>

#include "dialogs/cash_input.h"
#include "dialogs/skin_button.h"
#include "platform/ui/ui.h"

class CDlgCashNew : public CDialog {
public:
    static constexpr int kTemplateId = 9311;
    static constexpr int kReceivedId = 9313;
    static constexpr int kDueId = 9314;
    static constexpr int kChangeId = 9315;
    static constexpr int kConfirmId = 9316;
    static constexpr int kCancelId = 9317;

    // due_fen: the amount due in fen.
    CDlgCashNew(int due_fen, wxWindow* parent);

    const CashInput& input() const { return input_; }

protected:
    bool OnInitDialog() override;
    bool PreTranslateKeyDown(int vk, int focus_id) override;

private:
    void update_display();

    int due_;
    CashInput input_;
    CSkinButton confirm_key_;
    CSkinButton cancel_key_;
    wxFont input_font_;
    wxFont amount_font_;
};
