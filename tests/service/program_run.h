#pragma once
// Test support: run a program as a process and collect what it wrote.

#include <string>
#include <vector>

struct ProgramRun {
    int exit_code = -1; // 128 + signal number when a signal ended it
    std::string out;
    std::string err;
    bool timed_out = false; // killed, since it or a child held its output open too long
};

// Runs program with args and the extra environment entries ("NAME=value"), standard input
// on /dev/null, and reads its standard output and error to their end (which a child that
// inherited them would hold open) or until timeout_ms has passed.
ProgramRun run_program(const std::string& program, const std::vector<std::string>& args,
                       const std::vector<std::string>& extra_env = {}, int timeout_ms = 30000);

// A fresh folder below /tmp, removed with everything in it when the object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The whole text of a file, "" when it cannot be read.
std::string file_text(const std::string& path);

// Runs the current test again in a copy of this test program in a folder of its own, so the
// files the code under test writes beside the program (Log/, temp/payresp.txt) are its
// alone. Returns true inside the copy, where the test body runs; in the original it runs the
// copy, adds a failure when the copy's test failed or did not run, and returns false.
bool run_in_own_folder();
#define RUN_IN_OWN_FOLDER()                                                                      \
    if (!run_in_own_folder()) {                                                                  \
        return;                                                                                  \
    }
