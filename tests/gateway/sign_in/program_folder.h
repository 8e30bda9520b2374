#pragma once
// The program folder of a test process. The client reads its configuration and key files
// from, and writes its logs and logos to, the folder of the running executable, so each
// test process runs from a private copy of the test binary (see program_folder_main.cpp)
// and each test starts from an empty folder.

#include <string>
#include <utility>
#include <vector>

namespace test_support {

class ProgramFolder {
public:
    // The folder of the running executable.
    static std::string dir();
    static std::string path(const std::string& name);
    // Removes everything in the folder but the executable itself.
    static void reset();
    static void write(const std::string& name, const std::string& content);
    static bool exists(const std::string& name);
    static std::string read(const std::string& name);
    // Today's log file of the library ("" when nothing was logged).
    static std::string log_text();
    // Names of the regular files in a sub-folder, sorted.
    static std::vector<std::string> files_in(const std::string& folder);
};

// Records every message box the gateway client shows (installed by the fixture).
class MessageBoxRecorder {
public:
    MessageBoxRecorder();
    ~MessageBoxRecorder();
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    // Title and text of each box, in the order shown.
    std::vector<std::pair<std::string, std::string>> boxes() const;
    void clear();
};

} // namespace test_support
