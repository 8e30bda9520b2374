/*
 * Forks a child that asks to be traced, then resumes it from one system call stop to the next and
 * counts the successful file calls that the given points accept. A call is decoded at its entry
 * and judged at its exit, so one pending record links the two stops. The ptrace requests have to
 * come from the thread that forked, which is why the loop runs on the caller's thread and the
 * watchdog thread only sends SIGKILL. The outcome is filled in as the loop ends, and the watchdog
 * is joined before it is returned.
 */
#include "tests/updater/kill_at_call.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

extern char** environ;

namespace {

// A NUL-ended text of the traced process at address.
std::string text_at(pid_t pid, unsigned long long address) {
    // Reads through /proc because the address means nothing in this process. A path of 300
    // characters takes two reads: 256 bytes without a NUL, then the rest from address + 256. A
    // failed read ends the text with what was gathered so far.
    const int mem = open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
    std::string text;
    if (mem < 0) {
        return text;
    }
    char buffer[256];
    while (text.size() < 8192) {
        const ssize_t n =
            pread(mem, buffer, sizeof buffer, static_cast<off_t>(address + text.size()));
        if (n <= 0) {
            break;
        }
        const void* end = std::memchr(buffer, '\0', static_cast<size_t>(n));
        if (end) {
            text.append(buffer, static_cast<const char*>(end) - buffer);
            break;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    close(mem);
    return text;
}

// Works only on an entry stop, where info.entry holds the arguments. The directory descriptors of
// the *at calls are ignored, so a relative path stays as the program gave it. The #ifdefs are
// there because some architectures have only the *at forms.
SeenCall decode(pid_t pid, const __ptrace_syscall_info& info) {
    const auto& a = info.entry.args;
    SeenCall call;
    switch (info.entry.nr) {
#ifdef SYS_open
    case SYS_open:
        // Opens without O_CREAT stay kOther; with it, the call counts as kCreate even if the file
        // already existed.
        if (a[1] & O_CREAT) {
            call.kind = SeenCall::kCreate;
            call.path = text_at(pid, a[0]);
        }
        break;
#endif
    case SYS_openat:
        if (a[2] & O_CREAT) {
            call.kind = SeenCall::kCreate;
            call.path = text_at(pid, a[1]);
        }
        break;
#ifdef SYS_rename
    case SYS_rename:
        call.kind = SeenCall::kRename;
        call.path = text_at(pid, a[1]);
        break;
#endif
    case SYS_renameat:
    case SYS_renameat2:
        call.kind = SeenCall::kRename;
        call.path = text_at(pid, a[3]);
        break;
#ifdef SYS_link
    case SYS_link:
        call.kind = SeenCall::kLink;
        call.path = text_at(pid, a[1]);
        break;
#endif
    case SYS_linkat:
        call.kind = SeenCall::kLink;
        call.path = text_at(pid, a[3]);
        break;
#ifdef SYS_unlink
    case SYS_unlink:
        call.kind = SeenCall::kUnlink;
        call.path = text_at(pid, a[0]);
        break;
#endif
    case SYS_unlinkat:
        call.kind = SeenCall::kUnlink;
        call.path = text_at(pid, a[1]);
        break;
    default:
        break;
    }
    return call;
}

// Expects the status of an ended process, not of a stopped one. Death by SIGKILL (9) gives 137.
int code_of(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

KillOutcome run_and_kill_at(const std::string& program, const std::vector<std::string>& extra_env,
                            const std::function<bool(const SeenCall&)>& match, int occurrence,
                            int timeout_ms) {
    return run_traced(program, extra_env, {TracePoint{match, occurrence, nullptr}}, timeout_ms);
}

KillOutcome run_traced(const std::string& program, const std::vector<std::string>& extra_env,
                       const std::vector<TracePoint>& points, int timeout_ms) {
    KillOutcome outcome;
    std::vector<std::string> env_texts;
    for (char** e = environ; *e; ++e) {
        env_texts.emplace_back(*e);
    }
    env_texts.insert(env_texts.end(), extra_env.begin(), extra_env.end());
    // These pointers lead into env_texts, which must not change from here on. All of it is built
    // before the fork because the child must not allocate.
    std::vector<char*> envp;
    for (auto& e : env_texts) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    std::string program_text = program;
    char* argv[] = {program_text.data(), nullptr};

    const pid_t pid = fork();
    if (pid < 0) {
        outcome.error = "fork failed";
        return outcome;
    }
    if (pid == 0) {
        // Only calls that are safe after fork in a process with threads.
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
        }
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
            _exit(126);
        }
        // Holds the child until the tracer has set its options, so that the exec already runs
        // under them.
        raise(SIGSTOP);
        execve(program_text.c_str(), argv, envp.data());
        _exit(127);
    }

    // A watchdog: a program that hangs under the trace is killed.
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    std::atomic<bool> timed_out{false};
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (!cv.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return done; })) {
            // Set before the kill, so that the loop finds it true when it sees the death this kill
            // causes.
            timed_out = true;
            kill(pid, SIGKILL);
        }
    });
    // Every return after the watchdog has started must pass through here: destroying a joinable
    // thread would terminate the test process.
    auto finish = [&] {
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        cv.notify_all();
        watchdog.join();
    };

    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) {
        outcome.error = "the child did not stop for the tracer";
        outcome.exit_code = code_of(status);
        finish();
        return outcome;
    }
    // TRACESYSGOOD adds 0x80 to the signal of system call stops, which tells them from a real
    // SIGTRAP. TRACEEXEC replaces the plain SIGTRAP after an exec, which would otherwise be handed
    // on to the program. EXITKILL ends the child if the tracer dies.
    ptrace(PTRACE_SETOPTIONS, pid, nullptr,
           PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL | PTRACE_O_TRACEEXEC);
    // Zero at first, so the opening SIGSTOP is dropped instead of stopping the child again.
    long inject = 0;
    std::vector<int> seen(points.size(), 0);
    SeenCall pending;
    for (;;) {
        // ESRCH is let through because the watchdog may just have killed the child; the waitpid
        // below then collects its end.
        if (ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void*>(inject)) != 0 &&
            errno != ESRCH) {
            outcome.error = std::string("PTRACE_SYSCALL: ") + std::strerror(errno);
            kill(pid, SIGKILL);
        }
        inject = 0;
        if (waitpid(pid, &status, __WALL) != pid) {
            outcome.error = "waitpid failed";
            break;
        }
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            outcome.exit_code = code_of(status);
            if (timed_out) {
                outcome.error = "the program ran past the time limit";
            }
            break;
        }
        const int sig = WSTOPSIG(status);
        if (sig == (SIGTRAP | 0x80)) {
            __ptrace_syscall_info info{};
            if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, reinterpret_cast<void*>(sizeof info), &info) <=
                0) {
                continue;
            }
            if (info.op == PTRACE_SYSCALL_INFO_ENTRY) {
                pending = decode(pid, info);
            } else if (info.op == PTRACE_SYSCALL_INFO_EXIT) {
                const SeenCall call = pending;
                pending = SeenCall();
                // A failed call changed nothing and is not counted, such as an exclusive create of
                // a file that exists.
                if (call.kind == SeenCall::kOther || info.exit.is_error != 0) {
                    continue;
                }
                bool kill_now = false;
                for (size_t i = 0; i < points.size(); ++i) {
                    // The count rises only on a match, and the equality fires once: with
                    // occurrence 2, the third match makes it 3 and passes by.
                    if (points[i].match(call) && ++seen[i] == points[i].occurrence) {
                        // Stopped at the call's return: nothing after it has run.
                        if (points[i].act) {
                            // The watchdog's time keeps running during act.
                            points[i].act();
                        } else {
                            kill_now = true;
                        }
                    }
                }
                // Checked after all points, so an act due at the same call still runs before the
                // kill.
                if (kill_now) {
                    kill(pid, SIGKILL);
                    // Reaps the child; exit_code keeps its -1 on this path.
                    waitpid(pid, &status, __WALL);
                    outcome.killed = true;
                    break;
                }
            }
        } else if (sig == SIGTRAP && (status >> 16) != 0) {
            // An event stop (the exec): nothing to hand on.
        } else {
            inject = sig; // a signal for the program: handed on
        }
    }
    finish();
    return outcome;
}
