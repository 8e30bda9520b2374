#include "gateway/message_box.h"

#include <atomic>

#include "gateway/logger.h"

namespace {

std::atomic<MessageBoxFunction> g_messageBoxFunction{nullptr};

} // namespace

void set_message_box_function(MessageBoxFunction function) {
    g_messageBoxFunction.store(function);
}

void show_message_box_hooked(const std::string& title, const std::string& text) {
    MessageBoxFunction function = g_messageBoxFunction.load();
    if (function == nullptr) {
        // No window layer in this process (a test, a program without dialogs): the user
        // cannot be told, so the log must say it.
        write_log(title + ": " + text, kLogError);
        return;
    }
    function(title, text);
}
