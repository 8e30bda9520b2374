/*
 * Runs a program as a child process, collects its two output streams through pipes under a
 * deadline, and builds on that to repeat a single test in a private folder. The repeated test
 * finds its own name in an environment variable, which tells the copy to run the body instead of
 * starting another copy. Temporary folders belong to an object that removes them at the end of its
 * scope, so the copy must have finished by then; run_program waits for it.
 */
#include "tests/service/program_run.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/files.h"

extern char** environ;

namespace {

constexpr const char* kOwnFolderVariable = "VEMTORA_TEST_IN_OWN_FOLDER";

// Reaps the child and gives its exit code, or 128 plus the signal number: a child killed by
// SIGKILL (9) gives 137. A wait interrupted by a signal is repeated.
int wait_exit(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

// Needs a running test, since GoogleTest gives a null test info outside one.
std::string current_test_name() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + "." + info->name();
}

} // namespace

ProgramRun run_program(const std::string& program, const std::vector<std::string>& args,
                       const std::vector<std::string>& extra_env, int timeout_ms) {
    ProgramRun run;
    std::vector<std::string> env_texts;
    for (char** e = environ; *e; ++e) {
        env_texts.emplace_back(*e);
    }
    env_texts.insert(env_texts.end(), extra_env.begin(), extra_env.end());
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    // The pointers lead into env_texts, which must not grow from here on.
    for (auto& e : env_texts) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);

    int out_pipe[2];
    int err_pipe[2];
    // Close-on-exec keeps the pipe ends out of the new program; the copies that dup2 makes on 1
    // and 2 do not carry the flag and stay open.
    if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) {
        return run;
    }
    pid_t pid = fork();
    if (pid == 0) {
        int null_fd = open("/dev/null", O_RDONLY);
        dup2(null_fd, 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        execve(program.c_str(), argv.data(), envp.data());
        // Reached only when execve failed. _exit skips the exit handlers and buffered output
        // inherited from the parent.
        _exit(127);
    }
    // The parent must give up its write ends, or the reads below would never see the end of the
    // output.
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (pid < 0) {
        close(out_pipe[0]);
        close(err_pipe[0]);
        return run;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    int open_count = 2;
    while (open_count > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            run.timed_out = true;
            kill(pid, SIGKILL);
            break;
        }
        if (poll(fds, 2, static_cast<int>(left)) < 0 && errno != EINTR) {
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // A hang-up counts too: read then returns what is left, and 0 at the end.
            if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                char buffer[4096];
                ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
                if (n > 0) {
                    sinks[i]->append(buffer, static_cast<size_t>(n));
                } else if (n == 0 || errno != EINTR) {
                    close(fds[i].fd);
                    // poll skips negative descriptors, so the other stream can go on alone.
                    fds[i].fd = -1;
                    --open_count;
                }
            }
        }
    }
    for (auto& f : fds) {
        if (f.fd >= 0) {
            close(f.fd);
        }
    }
    run.exit_code = wait_exit(pid);
    return run;
}

TempFolder::TempFolder() {
    char pattern[] = "/tmp/vemtora_test_XXXXXX";
    // mkdtemp replaces the X characters in the array itself. On failure path_ stays empty, which
    // callers check and the destructor respects.
    if (mkdtemp(pattern)) {
        path_ = pattern;
    }
}

TempFolder::~TempFolder() {
    if (!path_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
}

std::string file_text(const std::string& path) {
    std::string content;
    platform::read_file(path, content);
    return content;
}

bool run_in_own_folder() {
    const std::string name = current_test_name();
    const char* marked = std::getenv(kOwnFolderVariable);
    if (marked && name == marked) {
        return true;
    }
    TempFolder folder;
    const std::string copy = folder.path() + "/own_folder_test";
    if (folder.path().empty() || !platform::copy_file("/proc/self/exe", copy)) {
        ADD_FAILURE() << "cannot copy the test program into a folder of its own";
        return false;
    }
    // Colour is off so that the summary line can be found as plain text.
    const ProgramRun run =
        run_program(copy, {"--gtest_filter=" + name, "--gtest_color=no"},
                    {std::string(kOwnFolderVariable) + "=" + name});
    const std::string output = run.out + run.err;
    EXPECT_EQ(run.exit_code, 0) << output;
    // A filter that matches no test also exits with 0, so the summary must say that one test
    // passed.
    EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
    return false;
}
