/*
 * Lets a test watch and steer a CDialog through std::function members instead of a subclass for
 * each case. The init, destroy, timer and message handlers add an entry to events before they run
 * the callback, so the order shows even when no callback is set. OK and Cancel are recorded too,
 * then passed to CDialog unless their ignore flag is set. Keys and painting leave no entry.
 */
#pragma once
// A dialog whose handlers are set by the test, for exercising the layer itself.

#include <functional>
#include <vector>

#include "platform/ui/dialog.h"

namespace ui_rig {

class TestDialog : public CDialog {
public:
    using CDialog::bind_control;
    using CDialog::CDialog;
    using CDialog::map_change;
    using CDialog::map_command;
    using CDialog::send_command;

    std::function<bool(TestDialog&)> on_init;
    std::function<void(TestDialog&)> on_destroy;
    std::function<void(TestDialog&, int)> on_timer;
    // The result becomes that of PreTranslateKeyDown; without a callback it is false.
    std::function<bool(TestDialog&, int, int)> on_key;
    std::function<void(wxDC&)> on_paint;
    std::function<void(TestDialog&, unsigned, long, long)> on_message;
    // While true, OK is recorded but CDialog::OnOK is not called.
    bool ignore_ok = false;
    bool ignore_cancel = false;

    // What happened, in order: "init", "ok", "cancel", "destroy", "timer <id>".
    std::vector<std::string> events;

protected:
    bool OnInitDialog() override {
        events.push_back("init");
        return on_init ? on_init(*this) : true;
    }
    void OnOK() override {
        events.push_back("ok");
        if (!ignore_ok) {
            CDialog::OnOK();
        }
    }
    void OnCancel() override {
        events.push_back("cancel");
        if (!ignore_cancel) {
            CDialog::OnCancel();
        }
    }
    void OnDestroy() override {
        events.push_back("destroy");
        if (on_destroy) {
            on_destroy(*this);
        }
    }
    void OnTimer(int id) override {
        events.push_back("timer " + std::to_string(id));
        if (on_timer) {
            on_timer(*this, id);
        }
    }
    void OnMessage(unsigned message, long wparam, long lparam) override {
        // Adds entries such as "message 1024", with the number in decimal.
        events.push_back("message " + std::to_string(message));
        if (on_message) {
            on_message(*this, message, wparam, lparam);
        }
    }
    bool PreTranslateKeyDown(int vk, int focus_id) override {
        return on_key ? on_key(*this, vk, focus_id) : false;
    }
    void OnPaint(wxDC& dc) override {
        if (on_paint) {
            on_paint(dc);
        }
    }
};

} // namespace ui_rig
