/*
 * Runs programs for the tests, either to their end or as a server that stays up, and handles the
 * files they need. run_openssl goes through run_program, which blocks until its child is reaped.
 * ServerProcess::start forks the server, polls the port file until READY appears and fills the
 * port map from that same text; stop() ends and reaps the child. Failures are thrown through
 * fail(), except that run_program gives a code back.
 */
#include "tests/fakes/listener/server_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fakesvc {

void fail(const std::string& who, const std::string& message) {
    throw std::runtime_error(who + ": " + message);
}

// A missing file reads as "", which start() relies on: it polls the port file before the server
// has made it.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const std::string& who, const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    // The stream holds bytes back, so a failed write may show only at the flush; a failed open
    // shows here too.
    if (!out.flush()) {
        fail(who, "cannot write " + path);
    }
}

std::string temp_root() {
    const char* dir = std::getenv("TMPDIR");
    return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

// An exit status of 3 comes back as 3. The child itself gives 126 when one of the three files
// cannot be opened and 127 when exec fails; a failed fork or wait, or death by a signal, gives -1.
int run_program(const std::vector<std::string>& argv, const std::string& in_file,
                const std::string& out_file, const std::string& err_file) {
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    const char* in_path = in_file.empty() ? "/dev/null" : in_file.c_str();
    const char* out_path = out_file.empty() ? "/dev/null" : out_file.c_str();
    const char* err_path = err_file.empty() ? "/dev/null" : err_file.c_str();
    const pid_t child = fork();
    if (child < 0) {
        return -1;
    }
    if (child == 0) {
        const int in = open(in_path, O_RDONLY);
        const int out = open(out_path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(err_path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0) {
            // _exit, not exit: the child must not flush output the test had buffered or run its
            // exit handlers.
            _exit(126);
        }
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// args must not be empty, since the message quotes args[0].
void run_openssl(const std::string& who, const std::vector<std::string>& args,
                 const std::string& dir) {
    std::vector<std::string> argv{"openssl"};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string err = dir + "/openssl.err";
    if (run_program(argv, "", "", err) != 0) {
        fail(who, "openssl " + args[0] + " failed: " + read_file(err));
    }
}

TempDir::TempDir(const std::string& who, const std::string& parent, const std::string& prefix) {
    std::string pattern = parent + "/" + prefix + "XXXXXX";
    // mkdtemp writes the chosen name over the six X's in pattern, so path_ is set from it only
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        fail(who, "cannot make a folder under " + parent + ": " + std::strerror(errno));
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void ServerProcess::start(const std::vector<std::string>& argv, const std::string& port_file,
                          const std::string& log_file) {
    std::vector<std::string> words = argv;
    std::vector<char*> args;
    for (std::string& word : words) {
        args.push_back(word.data());
    }
    args.push_back(nullptr);
    pid_ = fork();
    if (pid_ < 0) {
        fail(who_, std::string("fork: ") + std::strerror(errno));
    }
    if (pid_ == 0) {
        const int null_fd = open("/dev/null", O_RDWR);
        const int err_fd = open(log_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (null_fd >= 0) {
            dup2(null_fd, 0);
            dup2(null_fd, 1);
        }
        if (err_fd >= 0) {
            dup2(err_fd, 2);
        }
        execv(args[0], args.data());
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((report_ = read_file(port_file)).find("READY\n") == std::string::npos) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // The child is already reaped, so pid_ is cleared before fail() throws; otherwise
            // stop() could signal a number the system has since given to another process.
            pid_ = -1;
            fail(who_, "the server exited at start: " + read_file(log_file));
        }
        if (std::chrono::steady_clock::now() > deadline) {
            // pid_ stays set, so stop() still ends the server after this throw.
            fail(who_, "the server did not report its ports: " + read_file(log_file));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::istringstream lines(report_);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words_of(line);
        std::string word, first, second;
        if (!(words_of >> word >> first) || word != "PORT") {
            continue;
        }
        // "PORT web 8080" gives ports_["web"] = 8080; "PORT 8080" has no second word, so its first
        // is the port and the name is "".
        const bool named = static_cast<bool>(words_of >> second);
        const int port = std::atoi((named ? second : first).c_str());
        if (port > 0) {
            ports_[named ? first : std::string()] = port;
        }
    }
}

void ServerProcess::stop() {
    // Makes a second call harmless, and keeps -1 from kill(), where it would mean every process
    // the test may signal.
    if (pid_ <= 0) {
        return;
    }
    kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid_ = -1;
}

int ServerProcess::port(const std::string& name) const {
    const auto found = ports_.find(name);
    return found == ports_.end() ? 0 : found->second;
}

} // namespace fakesvc
