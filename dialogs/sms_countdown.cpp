/*
 * Runs the wait on a dialog timer: dress comes first, start sets the timer going, and each tick
 * counts down until end restores key and count.
 */
#include "dialogs/sms_countdown.h"

namespace {

const char kHeiTi[] = "\xba\xda\xcc\xe5"; // 黑体
constexpr COLORREF kLabelColour = 0x44A4D7;

} // namespace

void SmsCountdown::dress(const DialogSkin& skin) {
    set_up_skin_key(get_code_key_, 8223, 8224, skin);
    label_font_ = platform::ui::point_font(200, kHeiTi);
    set_item_look(dialog_, label_id_, label_font_, kLabelColour, kSkinWhite);
    dialog_.show_item(label_id_, false);
}

void SmsCountdown::start() {
    dialog_.show_item(get_code_id_, false);
    dialog_.SetTimer(timer_id_, kPeriodMs);
}

void SmsCountdown::tick() {
    // From 60 the first tick shows 59s and the sixtieth 0s; the next one ends the wait.
    if (value_ > 0) {
        --value_;
        dialog_.show_item(get_code_id_, false);
        CString text;
        text.Format("%ds", value_);
        dialog_.SetDlgItemText(label_id_, text);
        dialog_.show_item(label_id_, true);
        return;
    }
    end();
}

void SmsCountdown::end() {
    dialog_.show_item(label_id_, false);
    dialog_.show_item(get_code_id_, true);
    get_code_key_.set_icon(8225, 8226);
    // start does not reset the count, so it is made ready here for the next wait.
    value_ = kStart;
    stop();
}

void SmsCountdown::stop() {
    dialog_.KillTimer(timer_id_);
}
