#pragma once
// The dialogs of the program that have a window, in the order their windows were made:
// the framework's default owner for a dialog without parent, and what a test driver looks
// at. UI thread only.

#include <vector>

namespace platform::ui {

class CDialog;

std::vector<CDialog*> open_dialogs();
// The last made dialog whose window is shown, or null.
CDialog* top_dialog();

// Whether a dialog's modal loop runs on the UI thread now: code called from that loop (a
// host's timer, say) runs nested in the frames of whatever opened the dialog.
bool modal_loop_running();

// Kept by CDialog as its window comes and goes.
void register_open_dialog(CDialog* dialog);
void unregister_open_dialog(CDialog* dialog);

} // namespace platform::ui
