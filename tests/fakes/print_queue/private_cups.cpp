/*
 * Runs a cupsd of the test's own, with its configuration, socket, spool and logs in one temporary
 * folder. start() makes the folder, writes the configuration, forks the scheduler and returns once
 * its socket accepts a connection; stop() ends it and deletes the folder. Printed jobs pass
 * through the jobfile backend into the jobs folder, where jobs() and wait_for_jobs() read them as
 * files, while job_count() asks the scheduler itself. make_default() points the CUPS calls of this
 * process at the private socket.
 */
#include "tests/fakes/print_queue/private_cups.h"

#include <cups/cups.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fakecups {

namespace {

constexpr const char* kCupsd = "/usr/sbin/cupsd";
// cupsd runs each backend through this helper of its own installation
constexpr const char* kCupsExec = "/usr/lib/cups/daemon/cups-exec";

// Only the socket, no browsing or web pages, and anyone who reaches the socket may print.
constexpr const char* kServerSettings = R"(LogLevel debug
Browsing No
WebInterface No
DefaultAuthType None
<Policy default>
  <Limit All>
    Order allow,deny
    Allow all
  </Limit>
</Policy>
)";

bool write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // The flush brings out write errors the stream's buffer would still hide, and a failed open as
    // well.
    return static_cast<bool>(out.flush());
}

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// With key "title" the line "title=Receipt" gives "Receipt". The "=" is part of the comparison, so
// a longer key that starts the same does not match; the first match wins, and "" means none.
std::string line_value(const std::string& text, const std::string& key) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.compare(0, key.size() + 1, key + "=") == 0) {
            return line.substr(key.size() + 1);
        }
    }
    return std::string();
}

// A short folder: a domain socket's path is limited to 107 bytes.
std::string make_folder() {
    const char* tmp = std::getenv("TMPDIR");
    // A TMPDIR of at most 59 characters, 20 for the folder and 10 for "/cups.sock" make 89, within
    // the limit. A longer, empty or unset one falls back to /tmp.
    std::string base = tmp && *tmp && std::strlen(tmp) < 60 ? tmp : "/tmp";
    std::string pattern = base + "/vemtora-cups-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    // mkdtemp needs a writable, zero-terminated string and puts the final name into it.
    buffer.push_back('\0');
    return mkdtemp(buffer.data()) ? std::string(buffer.data()) : std::string();
}

} // namespace

PrivateCups::~PrivateCups() {
    stop();
}

// Gives the first thing found lacking, or "" when all three are there, so a test can tell why it
// cannot run before it calls start().
std::string PrivateCups::missing() {
    if (access(kCupsd, X_OK) != 0) {
        return std::string(kCupsd) + " is not installed (Debian package cups-daemon)";
    }
    if (access(kCupsExec, X_OK) != 0) {
        return std::string(kCupsExec) + " is not installed (Debian package cups-daemon)";
    }
    if (access("/usr/share/cups/mime/mime.types", R_OK) != 0) {
        return "the scheduler's file types are not installed (Debian package cups-server-common)";
    }
    return std::string();
}

// Fills folder_, which start() has made and named together with socket_ and jobs_folder_. error is
// set only when the result is false.
bool PrivateCups::write_configuration(const std::vector<Queue>& queues, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code failed;
    for (const char* sub :
         {"root", "spool/tmp", "log", "cache", "state", "bin/backend", "bin/daemon", "jobs"}) {
        fs::create_directories(folder_ + "/" + sub, failed);
        if (failed) {
            error = "cannot make " + folder_ + "/" + sub + ": " + failed.message();
            return false;
        }
    }
    // The backend runs as the scheduler's user only when no one else may change it: as root
    // that keeps it root, so it can write into this folder, which only root may enter.
    std::string backend = folder_ + "/bin/backend/jobfile";
    fs::copy_file(PRINT_QUEUE_BACKEND, backend, failed);
    // ServerBin points into the folder, so the scheduler looks for its helper there too; the link
    // leads it to the installed one.
    if (failed || chmod(backend.c_str(), 0700) != 0 ||
        symlink(kCupsExec, (folder_ + "/bin/daemon/cups-exec").c_str()) != 0) {
        error = "cannot install the backend in " + folder_ + "/bin";
        return false;
    }
    // every place the scheduler writes lies in the folder
    const std::pair<const char*, const char*> places[] = {
        {"ServerRoot", "/root"},          {"ServerBin", "/bin"},
        {"RequestRoot", "/spool"},        {"TempDir", "/spool/tmp"},
        {"CacheDir", "/cache"},           {"StateDir", "/state"},
        {"Printcap", "/state/printcap"},  {"ErrorLog", "/log/error_log"},
        {"AccessLog", "/log/access_log"}, {"PageLog", "/log/page_log"},
    };
    std::string files = "SystemGroup root\n";
    for (const auto& place : places) {
        files += std::string(place.first) + " " + folder_ + place.second + "\n";
    }
    std::string server = "Listen " + socket_ + "\n" + kServerSettings;
    std::string printers;
    // The first queue is the scheduler's default. All queues share one jobs folder, which works
    // because the scheduler numbers jobs across queues, so no two jobs get the same file name.
    for (size_t i = 0; i < queues.size(); ++i) {
        const Queue& queue = queues[i];
        const char* tag = i == 0 ? "DefaultPrinter" : "Printer";
        printers += std::string("<") + tag + " " + queue.name + ">\n" +
                    "DeviceURI jobfile:" + jobs_folder_ + "\n" + "State " +
                    (queue.idle ? "Idle" : "Stopped") + "\n" + "Accepting " +
                    (queue.accepting ? "Yes" : "No") + "\n" + "Shared No\n" + "</" + tag + ">\n";
    }
    const std::string root = folder_ + "/root";
    if (!write_text(root + "/cups-files.conf", files) ||
        !write_text(root + "/cupsd.conf", server) ||
        !write_text(root + "/printers.conf", printers)) {
        error = "cannot write the configuration in " + root;
        return false;
    }
    return true;
}

// Only a successful connect counts as up: the socket's file alone would not show that anyone
// listens. False means the time ran out, with pid_ still set, or the child ended, with pid_ at -1.
bool PrivateCups::wait_until_listening(int timeout_ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        // Checked on each round, so a scheduler that refuses its configuration, or an exec that
        // failed with 127, is noticed at once and not after the whole time-out.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1; // ended before it listened
            return false;
        }
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address is zeroed and one byte is held back, so the path stays zero-terminated.
        std::strncpy(address.sun_path, socket_.c_str(), sizeof address.sun_path - 1);
        bool connected =
            fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        if (fd >= 0) {
            close(fd);
        }
        if (connected) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Ends an earlier run first, so one object can be started again with other queues. When it fails
// before the fork, the folder stays until the next stop(), at the latest in the destructor.
bool PrivateCups::start(const std::vector<Queue>& queues, std::string& error) {
    stop();
    folder_ = make_folder();
    if (folder_.empty()) {
        error = std::string("cannot make a temporary folder: ") + std::strerror(errno);
        return false;
    }
    socket_ = folder_ + "/cups.sock";
    jobs_folder_ = folder_ + "/jobs";
    if (!write_configuration(queues, error)) {
        return false;
    }
    // Both paths are built before the fork, so the child has only to pass them on.
    std::string server = folder_ + "/root/cupsd.conf";
    std::string files = folder_ + "/root/cups-files.conf";
    pid_ = fork();
    if (pid_ < 0) {
        error = std::string("fork: ") + std::strerror(errno);
        return false;
    }
    if (pid_ == 0) {
        // a test killed on its time-out takes its scheduler with it
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // nothing of the test's: a pipe of its output held here would never reach its end
        int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, STDIN_FILENO);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        close_range(3, ~0U, 0);
        // -f: stays in the foreground, our child; -c/-s: only our configuration
        execl(kCupsd, kCupsd, "-f", "-c", server.c_str(), "-s", files.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    if (!wait_until_listening(20000)) {
        // The log is read before stop(), which deletes the folder it lies in.
        error = "cupsd did not come up on " + socket_ + "; its log:\n" + log();
        stop();
        return false;
    }
    return true;
}

// Can be called at any time and more than once: the process and the folder are each handled only
// if there is one. The scheduler goes first, as it writes into the folder while it runs.
void PrivateCups::stop() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        bool ended = false;
        // 100 rounds of 50 ms give the scheduler about 5 s to end by itself before SIGKILL.
        for (int i = 0; i < 100 && !ended; ++i) {
            ended = waitpid(pid_, &status, WNOHANG) == pid_;
            if (!ended) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        if (!ended) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
        pid_ = -1;
    }
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        folder_.clear();
    }
}

// Changes the environment of the whole process, which later children inherit, so call it after
// start() has set socket_ and before other threads use the environment. PRINTER is cleared because
// CUPS also takes a default queue from it.
void PrivateCups::make_default(const std::string& queue) const {
    setenv("CUPS_SERVER", socket_.c_str(), 1);
    setenv("LPDEST", queue.c_str(), 1);
    unsetenv("PRINTER");
    cupsSetServer(nullptr); // the library re-reads CUPS_SERVER on its next call
}

// Reads the folder afresh on each call and gives the jobs in order of id; the list is empty when
// the folder cannot be opened, as after stop().
std::vector<Job> PrivateCups::jobs() const {
    std::vector<Job> found;
    DIR* dir = opendir(jobs_folder_.c_str());
    if (!dir) {
        return found;
    }
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        const std::string suffix = ".job";
        // Passes over .info files and the .part of a job still being written. The backend renames
        // to .job last, so the .info read below is already complete.
        if (name.size() <= suffix.size() ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
            continue;
        }
        std::string stem = jobs_folder_ + "/" + name.substr(0, name.size() - suffix.size());
        std::string info = read_text(stem + ".info");
        Job job;
        // atoi stops at the dot: "12.job" gives 12. Sorting by this number puts 9 before 12, which
        // sorting by name would not.
        job.id = std::atoi(name.c_str());
        job.title = line_value(info, "title");
        job.content_type = line_value(info, "content-type");
        job.document = read_text(stem + ".job");
        found.push_back(job);
    }
    closedir(dir);
    std::sort(found.begin(), found.end(), [](const Job& a, const Job& b) { return a.id < b.id; });
    return found;
}

// True as soon as at least count jobs are there, so more than count also passes. The folder is
// looked at before the clock, so even a time-out of 0 checks once.
bool PrivateCups::wait_for_jobs(size_t count, int timeout_ms) const {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (jobs().size() < count) {
        if (std::chrono::steady_clock::now() >= until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// Counts the jobs of every queue and user, finished ones included, so it also shows jobs that
// never reached the backend, such as those held in a stopped queue. -1 means no connection or a
// failed request.
int PrivateCups::job_count() const {
    http_t* http = httpConnect2(socket_.c_str(), 0, nullptr, AF_LOCAL, HTTP_ENCRYPTION_NEVER, 1,
                                10000, nullptr);
    if (!http) {
        return -1;
    }
    cups_job_t* held = nullptr;
    int count = cupsGetJobs2(http, &held, nullptr, 0, CUPS_WHICHJOBS_ALL);
    // A failed request gives -1, which must not reach cupsFreeJobs as a number of entries.
    cupsFreeJobs(count > 0 ? count : 0, held);
    httpClose(http);
    return count;
}

// "" before start() and after stop(), when there is no folder.
std::string PrivateCups::log() const {
    return folder_.empty() ? std::string() : read_text(folder_ + "/log/error_log");
}

} // namespace fakecups
