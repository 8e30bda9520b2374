#pragma once
// SmsCountdown: the wait after an SMS code was asked for. The get-code key hides and a
// label counts the seconds down on a timer of the dialog; at zero, or when the request
// failed, the key comes back with its second icons and the count starts afresh.

#include <wx/font.h>

#include "dialogs/skin.h"
#include "dialogs/skin_button.h"
#include "platform/ui/ui.h"

class SmsCountdown {
public:
    static constexpr unsigned kPeriodMs = 1000;
    static constexpr int kStart = 60;

    SmsCountdown(CDialog& dialog, CSkinButton& get_code_key, int timer_id, int get_code_id,
                 int label_id)
        : dialog_(dialog), get_code_key_(get_code_key), timer_id_(timer_id),
          get_code_id_(get_code_id), label_id_(label_id) {}

    int value() const { return value_; }

    // At OnInitDialog: the key's skin icons, the label's look, the label hidden.
    void dress(const DialogSkin& skin);

    // The key hidden, the timer running.
    void start();
    // One timer tick: a second less on the label, or the end at zero.
    void tick();
    // The key back with its second icons, the label hidden, the count at rest.
    void end();
    // The timer stopped, the label as it is.
    void stop();

private:
    CDialog& dialog_;
    CSkinButton& get_code_key_;
    const int timer_id_;
    const int get_code_id_;
    const int label_id_;
    wxFont label_font_;
    int value_ = kStart;
};
