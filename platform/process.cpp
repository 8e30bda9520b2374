#include "platform/process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <memory>
#include <sys/wait.h>
#include <thread>
#include <linux/close_range.h>
#include <unistd.h>

#include "platform/owners/dir.h"

namespace platform {
namespace {

std::vector<char*> make_argv(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    return argv;
}

// Runs in the child after fork: only async-signal-safe calls until exec.
[[noreturn]] void exec_child(const char* program, char* const* argv, int report_fd) {
    int null_fd = open("/dev/null", O_RDWR);
    if (null_fd >= 0) {
        dup2(null_fd, 0);
        dup2(null_fd, 1);
        dup2(null_fd, 2);
    }
    // Every inherited descriptor closes at exec; report_fd stays usable until then.
    close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    execv(program, argv);
    int err = errno;
    if (write(report_fd, &err, sizeof err) < 0) {
        // else: nobody to tell
    }
    _exit(127);
}

// Forks and execs; the close-on-exec pipe reports an exec failure to the parent.
// Returns the child's pid, or -1. With detach, the child forks once more and exits, so
// the program's parent becomes init.
int spawn(const std::string& program, const std::vector<std::string>& args, bool detach) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return -1;
    }
    std::vector<char*> argv = make_argv(program, args);
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return -1;
    }
    if (pid == 0) {
        close(fds[0]);
        if (detach) {
            setsid();
            pid_t grandchild = fork();
            if (grandchild != 0) {
                _exit(grandchild < 0 ? 127 : 0);
            }
        }
        exec_child(program.c_str(), argv.data(), fds[1]);
    }
    close(fds[1]);
    int err = 0;
    ssize_t n;
    do {
        n = read(fds[0], &err, sizeof err);
    } while (n < 0 && errno == EINTR);
    close(fds[0]);
    if (detach) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (n > 0) {
        if (!detach) {
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        return -1;
    }
    return pid;
}

// A process that has ended but is not reaped yet runs no more: its state in
// /proc/PID/stat (the field after the parenthesised name) is 'Z'.
bool is_zombie(const std::string& proc_dir) {
    int fd = open((proc_dir + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return true; // gone meanwhile
    }
    char buffer[512];
    ssize_t n = read(fd, buffer, sizeof buffer - 1);
    close(fd);
    if (n <= 0) {
        return true;
    }
    std::string stat(buffer, static_cast<size_t>(n));
    size_t paren = stat.rfind(')');
    return paren == std::string::npos || paren + 2 >= stat.size() || stat[paren + 2] == 'Z';
}

std::string base_name(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

bool start_detached(const std::string& program, const std::vector<std::string>& args) {
    return spawn(program, args, true) > 0;
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0 && !reaped_) {
        // Nobody observes the child any more; reap it when it ends so it leaves no zombie.
        int pid = pid_;
        std::thread([pid] {
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    }
}

bool ChildProcess::start(const std::string& program, const std::vector<std::string>& args) {
    if (pid_ > 0) {
        return false;
    }
    pid_ = spawn(program, args, false);
    reaped_ = false;
    return pid_ > 0;
}

bool ChildProcess::running(int& exit_code) {
    if (pid_ <= 0) {
        exit_code = exit_code_;
        return false;
    }
    if (!reaped_) {
        int status = 0;
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == 0) {
            return true;
        }
        reaped_ = true;
        if (r == pid_ && WIFEXITED(status)) {
            exit_code_ = WEXITSTATUS(status);
        } else if (r == pid_ && WIFSIGNALED(status)) {
            exit_code_ = 128 + WTERMSIG(status);
        }
    }
    exit_code = exit_code_;
    return false;
}

namespace {

// The walk behind both checks; folder, when not null, is where the executable must lie.
bool any_process_named(const std::string& name, const std::string* folder) {
    DirPtr proc(opendir("/proc"));
    if (!proc || name.empty()) {
        return false;
    }
    const std::string deleted = " (deleted)";
    while (dirent* entry = readdir(proc.get())) {
        const char* d = entry->d_name;
        if (*d < '0' || *d > '9') {
            continue;
        }
        std::string dir = std::string("/proc/") + d;
        char buffer[PATH_MAX];
        ssize_t n = readlink((dir + "/exe").c_str(), buffer, sizeof buffer - 1);
        std::string exe_name;
        std::string exe_dir;
        if (n > 0) {
            std::string target(buffer, static_cast<size_t>(n));
            // A program replaced on disk (as the updater does) still runs under its name.
            if (target.size() > deleted.size() &&
                target.compare(target.size() - deleted.size(), deleted.size(), deleted) == 0) {
                target.resize(target.size() - deleted.size());
            }
            exe_name = base_name(target);
            exe_dir = target.substr(0, target.size() - exe_name.size());
            if (exe_dir.size() > 1) {
                exe_dir.pop_back(); // the "/" before the name
            }
        } else if (folder) {
            continue; // no folder to tell
        } else {
            int fd = open((dir + "/comm").c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                continue;
            }
            ssize_t m = read(fd, buffer, sizeof buffer - 1);
            close(fd);
            if (m <= 0) {
                continue;
            }
            exe_name.assign(buffer, static_cast<size_t>(m));
            while (!exe_name.empty() && exe_name.back() == '\n') {
                exe_name.pop_back();
            }
        }
        if (exe_name == name && (!folder || exe_dir == *folder) && !is_zombie(dir)) {
            return true;
        }
    }
    return false;
}

} // namespace

bool is_process_running(const std::string& name) {
    return any_process_named(name, nullptr);
}

bool is_process_running_in(const std::string& name, const std::string& folder) {
    // The kernel names executables by their resolved path.
    char resolved[PATH_MAX];
    const std::string real = realpath(folder.c_str(), resolved) ? resolved : folder;
    return any_process_named(name, &real);
}

void sleep_ms(unsigned milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace platform
