#pragma once
// What the test-side helpers of the service doubles share: a private work folder, the file
// and openssl chores of making keys and certificates, and the double's server program run as
// a child that reports its listeners in a port file ("PORT [<name>] <port>" lines, then
// "READY") and is stopped with SIGTERM. Failures throw std::runtime_error, prefixed with the
// name of the double that met them.

#include <sys/types.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace fakesvc {

[[noreturn]] void fail(const std::string& who, const std::string& message);

// The whole file, "" when it cannot be read.
std::string read_file(const std::string& path);
void write_file(const std::string& who, const std::string& path, const std::string& bytes);

// $TMPDIR, or /tmp.
std::string temp_root();

// Runs a program with standard input, output and error on the files given (empty: /dev/null)
// and gives its exit status, or -1 when it could not run.
int run_program(const std::vector<std::string>& argv, const std::string& in_file,
                const std::string& out_file, const std::string& err_file);
// The openssl command line, its errors kept in dir/openssl.err for the exception.
void run_openssl(const std::string& who, const std::vector<std::string>& args,
                 const std::string& dir);

// A fresh folder parent/<prefix>XXXXXX, removed with all it holds by the destructor.
class TempDir {
public:
    TempDir(const std::string& who, const std::string& parent, const std::string& prefix);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The double's server program as a child process, stopped by the destructor at the latest.
class ServerProcess {
public:
    explicit ServerProcess(std::string who) : who_(std::move(who)) {}
    ~ServerProcess() { stop(); }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Runs argv (the program first, by path) with standard input and output on /dev/null and
    // standard error into log_file, and waits up to 20 s for "READY" in port_file. The
    // program should watch its --parent-pid, so that it does not outlive a test process that
    // dies without running the destructor.
    void start(const std::vector<std::string>& argv, const std::string& port_file,
               const std::string& log_file);
    // SIGTERM, and SIGKILL after 10 s; nothing when it does not run.
    void stop();

    pid_t pid() const { return pid_; }
    // The port file as the server wrote it.
    const std::string& report() const { return report_; }
    // The port of a listener by name ("" for a "PORT <port>" line); 0 when not listed.
    int port(const std::string& name) const;
    const std::map<std::string, int>& ports() const { return ports_; }

private:
    std::string who_;
    pid_t pid_ = -1;
    std::string report_;
    std::map<std::string, int> ports_;
};

} // namespace fakesvc
