#pragma once
// What the window test rig may see beyond the public face of a dialog or control: its
// timers. A tick runs the timer's handler at once, as if the period had passed, and only
// for a timer that runs, so tests need not wait.

namespace platform::ui {

class CDialog;
class UiTimer;

class DialogProbe {
public:
    static bool timer_running(const CDialog& dialog, int id);
    // False (and nothing runs) when the dialog has no running timer id.
    static bool tick(CDialog& dialog, int id);
    // Whether the dialog was ended and its window is about to go.
    static bool ending(const CDialog& dialog);
    // The same for a control's UI timer: its callback runs now; false when it is stopped.
    static bool tick(UiTimer& timer);
};

} // namespace platform::ui
