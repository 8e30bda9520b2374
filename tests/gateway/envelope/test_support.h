#pragma once
// Small helpers of the envelope tests: a scratch folder, shell commands (the openssl
// command line), file bytes, and this process's own log file.

#include <string>

namespace envelope_test {

// A new empty folder under /tmp, removed with everything in it when the object goes.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Runs a command through /bin/sh; its exit status, with standard output in out when given.
// The HTTP total time-out shortened for one test (the process default is generous, so a
// loaded machine times no other test out).
class ShortHttpTimeOut {
public:
    explicit ShortHttpTimeOut(const char* milliseconds);
    ~ShortHttpTimeOut();
    ShortHttpTimeOut(const ShortHttpTimeOut&) = delete;
    ShortHttpTimeOut& operator=(const ShortHttpTimeOut&) = delete;
};

int run(const std::string& command, std::string* out = nullptr);
std::string quoted(const std::string& text); // for the shell

void write_bytes(const std::string& path, const std::string& bytes);
std::string read_bytes(const std::string& path);
std::string hex(const std::string& bytes);

// Gives this process a log file of its own (the log suffix carries the pid), so tests can
// read every line the client logged without other test processes' lines in between. The
// file is removed when the process exits.
void use_private_log();
// Everything logged so far into this process's log file ("" when none).
std::string log_text();
// Empties this process's log file.
void clear_log();

} // namespace envelope_test
