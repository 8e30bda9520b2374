#pragma once
// Test support: runs a program under ptrace and kills it with SIGKILL the moment the n-th
// system call of a kind on a path has returned with success, so that a test can stop the
// real program at a named point of its work and look at what it left, without a hook in
// the program. Only the program's first thread is traced (the one that installs).

#include <functional>
#include <string>
#include <vector>

// One system call as the tracer saw it: the paths named absolute or as given.
struct SeenCall {
    enum Kind { kCreate, kRename, kLink, kUnlink, kOther } kind = kOther;
    std::string path; // create and unlink: the path; rename and link: the new name
};

struct KillOutcome {
    bool killed = false; // killed at the point
    int exit_code = -1;  // when it ended before: its exit code, 128 + signal for a signal
    std::string error;   // the trace itself failed
};

// A point of the program's work: the occurrence-th successful call that match accepts. At it
// the tracer runs act while the program stands still and lets it go on, or, without act,
// kills it.
struct TracePoint {
    std::function<bool(const SeenCall&)> match;
    int occurrence = 1;
    std::function<void()> act;
};

// Runs program as run_and_kill_at does, with points counted each on its own. killed: a point
// without act was reached.
KillOutcome run_traced(const std::string& program, const std::vector<std::string>& extra_env,
                       const std::vector<TracePoint>& points, int timeout_ms = 120000);

// Runs program (no arguments) with the extra environment entries ("NAME=value"), standard
// input on /dev/null and its output discarded, until the occurrence-th successful call that
// match accepts has returned; then kills it. A program that runs longer than timeout_ms is
// killed and counts as ended.
KillOutcome run_and_kill_at(const std::string& program, const std::vector<std::string>& extra_env,
                            const std::function<bool(const SeenCall&)>& match, int occurrence,
                            int timeout_ms = 120000);
