#pragma once
// The one road from the gateway client to a user-visible message box. gateway/ knows no
// window toolkit: the library installs the real box of the dialogs at start-up, and tests
// install a recording function.

#include <string>

// Shows a modal box with title and text (local code page) and returns once it is closed.
using MessageBoxFunction = void (*)(const std::string& title, const std::string& text);

// Installs the box function for the whole process (nullptr removes it). Safe on any thread.
void set_message_box_function(MessageBoxFunction function);

// Calls the installed function; without one, logs the title and text at VEMTORA_LOG_ERROR
// and returns at once.
void show_message_box_hooked(const std::string& title, const std::string& text);
