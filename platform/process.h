#pragma once
// Processes: start a program hidden and not waited for, start one and poll it, and look
// for a running process by its executable's file name.

#include <string>
#include <vector>

namespace platform {

// Starts program with args, detached: a new session, standard streams on /dev/null and
// no inherited descriptors, so it holds none of its parent's pipes; it is never waited
// for and is reaped by the system. True when the program could be started.
bool start_detached(const std::string& program, const std::vector<std::string>& args);

// A child started with its standard streams on /dev/null whose end is polled. A child
// still running when the object goes is reaped in the background when it ends.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // False when the program could not be started (missing, not executable).
    bool start(const std::string& program, const std::vector<std::string>& args);
    // True while the child runs; once it has ended, exit_code holds its exit status
    // (128 + signal number when a signal ended it).
    bool running(int& exit_code);
    int pid() const { return pid_; }

private:
    int pid_ = -1;
    bool reaped_ = false;
    int exit_code_ = -1;
};

// Whether a process whose executable file name is exactly name runs (the basename of
// /proc/PID/exe, or of /proc/PID/comm when the link cannot be read). A process that has
// ended and waits to be reaped does not count.
bool is_process_running(const std::string& name);
// The same, counting only a process whose executable lies directly in folder (given
// without a trailing "/"); a process whose executable cannot be read does not count.
bool is_process_running_in(const std::string& name, const std::string& folder);

void sleep_ms(unsigned milliseconds);

} // namespace platform
