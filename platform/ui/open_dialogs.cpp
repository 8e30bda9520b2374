/*
 * Keeps one list of dialog pointers, which it does not own; registration appends to it and
 * top_dialog searches it from the newest end.
 */
#include "platform/ui/open_dialogs.h"

#include <algorithm>
#include <wx/window.h>

#include "platform/ui/dialog.h"

namespace platform::ui {
namespace {

std::vector<CDialog*>& list() {
    static std::vector<CDialog*> dialogs;
    return dialogs;
}

} // namespace

// Returns a copy, so a caller may loop over it while dialogs come and go.
std::vector<CDialog*> open_dialogs() {
    return list();
}

CDialog* top_dialog() {
    for (auto it = list().rbegin(); it != list().rend(); ++it) {
        wxWindow* window = (*it)->GetWindow();
        if (window && window->IsShown()) {
            return *it;
        }
    }
    return nullptr;
}

void register_open_dialog(CDialog* dialog) {
    // Removing first leaves one entry per dialog, moved to the end.
    unregister_open_dialog(dialog);
    list().push_back(dialog);
}

void unregister_open_dialog(CDialog* dialog) {
    list().erase(std::remove(list().begin(), list().end(), dialog), list().end());
}

} // namespace platform::ui
