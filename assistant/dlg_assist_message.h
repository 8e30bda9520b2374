#pragma once
// CDlgAssistMessage: the assistant's one message dialog, a title over a text (template
// 1107). Modal; closed by its OK key, Enter or Esc, which only end it: it answers nobody
// and writes no log line.

#include <wx/font.h>

#include "dialogs/dialogs.h"
#include "platform/platform.h"
#include "platform/ui/ui.h"

class CDlgAssistMessage : public CDialog {
public:
    static constexpr int kTemplateId = 1107;
    static constexpr int kPictureId = 1108;
    static constexpr int kTitleId = 1109;
    static constexpr int kTextId = 1110;

    explicit CDlgAssistMessage(wxWindow* parent = nullptr);

    CString title; // exchanged with static 1109
    CString text;  // exchanged with static 1110

    const CSkinButton& ok_key() const { return ok_key_; }

protected:
    bool OnInitDialog() override;

private:
    CSkinButton ok_key_;
    wxFont title_font_;
    wxFont text_font_;
};

// Shows the message modally over parent (none: over the dialog shown last) and returns once
// the cashier closed it.
void show_assist_message(const CString& title, const CString& text, wxWindow* parent);
