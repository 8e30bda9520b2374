#pragma once
// ListenerSet: the life of a double's listeners in its server program. Each server is bound
// to a free port of one host, served on a thread of its own once all are bound, announced as
// "PORT [<name>] <port>" lines and "READY" on standard output and in the port file (written
// whole, then renamed), and stopped and joined when the program ends: on SIGTERM or SIGINT,
// when the double asks for it, or when the parent process is gone.

#include <signal.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <httplib.h>

namespace fakesvc {

// Blocks SIGTERM and SIGINT in this thread and every thread it starts later (so the workers
// never take them; wait_for_stop does) and ignores SIGPIPE. Call it first in main.
sigset_t block_stop_signals();

class ListenerSet {
public:
    // program names the double in its messages on standard error.
    explicit ListenerSet(std::string program) : program_(std::move(program)) {}
    ~ListenerSet() { stop(); }
    ListenerSet(const ListenerSet&) = delete;
    ListenerSet& operator=(const ListenerSet&) = delete;

    // The servers are the caller's and must outlive the set.
    void add(const std::string& name, httplib::Server& server);
    // Binds every server to a free port of host; false after a message when one cannot be.
    bool bind(const char* host);
    int port(size_t index) const { return listeners_[index].port; }
    // Serves every server on its own thread, waits until all run (a stop before a server
    // runs would not reach it, and READY promises answers) and announces the ports, each
    // line with the listener's name when named_lines. False after a message when the port
    // file (if any) cannot be written.
    bool announce(const std::string& port_file, bool named_lines);
    // Until SIGTERM or SIGINT (of stop_signals), stop_requested() or the parent's end.
    void wait_for_stop(const sigset_t& stop_signals, pid_t parent,
                       const std::function<bool()>& stop_requested) const;
    // Stops every server and joins its thread.
    void stop();

private:
    struct Listener {
        std::string name;
        httplib::Server* server;
        int port;
    };

    std::string program_;
    std::vector<Listener> listeners_;
    std::vector<std::thread> threads_;
};

} // namespace fakesvc
