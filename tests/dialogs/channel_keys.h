#pragma once
// Driving the main cashier dialog to one of its gateway keys: the layout of the screen the
// test runs on, the dialog run modally, the first key clicked, and the boxes checked.

#include <string>

#include "dialogs/dialogs.h"
#include "tests/ui/rig/ui_rig.h"

namespace cashier_test {

const ChannelLayout& screen_layout();
// The main cashier dialog of the screen's layout, modally; its end code.
int run_channel();
// Offers one key gateway (show type "03") and the cash gateway.
void use_key_gateway(const std::string& gate_id);
// The first step: the main dialog's first gateway key clicked.
void click_key_on_open(ui_rig::Script& script);
// The message box with title over text (UTF-8 literals).
void expect_message(ui_rig::Dialog& box, const char* title, const char* text);
// The failure box with reason (UTF-8).
void expect_failure(ui_rig::Dialog& box, const char* reason);

} // namespace cashier_test
