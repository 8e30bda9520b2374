#pragma once
// CDlgTerminalSelect: the cashier picks one of the store's signed-in payment terminals by
// its name (template 7050). A click on a name chooses it and closes the dialog (IDCANCEL);
// Enter chooses the name under the mouse (IDOK; none when the mouse never moved over the
// list); the close key and Esc close it without a choice. The caller reads get_selection
// whatever the end code.

#include <vector>
#include <wx/font.h>

#include "dialogs/hover_list_box.h"
#include "dialogs/skin_button.h"
#include "platform/platform.h"
#include "platform/ui/ui.h"

class CDlgTerminalSelect : public CDialog {
public:
    static constexpr int kTemplateId = 7050;
    static constexpr int kListId = 7051;
    static constexpr int kHeadlineId = 7052;
    static constexpr int kPromptId = 7053;

    explicit CDlgTerminalSelect(wxWindow* parent);

    // Copies the names, before the modal run.
    void set_terminals(const std::vector<CString>& names) { terminal_names_ = names; }
    // The index of the chosen name, -1 for none.
    int get_selection() const { return selection_; }
    const CHoverListBox& list() const { return list_; }

    // From the list: a click chose index; the dialog closes.
    void on_list_clicked(int index);

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnMessage(unsigned message, long wparam, long lparam) override;

private:
    static constexpr unsigned kCloseMessage = 0x0010; // WM_CLOSE

    CHoverListBox list_;
    std::vector<CString> terminal_names_;
    int selection_ = -1;
    CSkinButton close_key_;
    wxFont headline_font_;
};
