#pragma once
// The console launcher's shared part: the running-process check that the updater uses too.

#include <string>

#include "platform/platform.h"

// True when a running process's executable file name is exactly exe_name (byte for byte,
// case-sensitive, no folder); false also when the process list cannot be read.
inline bool is_process_running(const std::string& exe_name) {
    return platform::is_process_running(exe_name);
}
