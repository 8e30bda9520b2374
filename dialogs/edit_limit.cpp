#include "dialogs/edit_limit.h"

#include <cstddef>
#include <string>
#include <wx/textctrl.h>

namespace {

// The length of the longest start of text, in whole characters, within limit bytes.
std::size_t whole_characters_within(const std::string& text, std::size_t limit) {
    std::size_t end = 0;
    while (end < text.size()) {
        const auto lead = static_cast<unsigned char>(text[end]);
        std::size_t width = 1;
        if (lead >= 0x81 && lead <= 0xFE && end + 1 < text.size()) {
            const auto trail = static_cast<unsigned char>(text[end + 1]);
            if (trail >= 0x40 && trail <= 0xFE && trail != 0x7F) {
                width = 2;
            }
        }
        if (end + width > limit) {
            break;
        }
        end += width;
    }
    return end;
}

} // namespace

void keep_edit_within(CDialog& dialog, int id, int limit) {
    const std::string text = dialog.GetDlgItemText(id).str();
    const auto most = static_cast<std::size_t>(limit > 0 ? limit : 0);
    if (text.size() <= most) {
        return;
    }
    // the write raises the change notification again; it then finds the text within limit
    dialog.SetDlgItemText(id, CString(text.substr(0, whole_characters_within(text, most))));
    if (auto* edit = dynamic_cast<wxTextCtrl*>(dialog.GetDlgItem(id))) {
        edit->SetInsertionPointEnd();
        edit->ShowPosition(edit->GetLastPosition());
    }
}
