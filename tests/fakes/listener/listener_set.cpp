/*
 * Runs a group of httplib servers from bind to shutdown, each listening on its own thread. Callers
 * block the stop signals before any thread starts, then add, bind, announce, wait and stop.
 * Servers are held by raw pointer, so they must outlive the join in stop.
 */
#include "tests/fakes/listener/listener_set.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>

namespace fakesvc {
namespace {

// Writes beside the target and then renames, so a reader polling for path finds no half-written
// text.
bool write_port_file(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) {
            return false;
        }
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

} // namespace

sigset_t block_stop_signals() {
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGINT);
    // Threads started later inherit this mask, which leaves SIGTERM and SIGINT pending for
    // sigtimedwait instead of ending the process.
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    signal(SIGPIPE, SIG_IGN);
    return stop_signals;
}

void ListenerSet::add(const std::string& name, httplib::Server& server) {
    // Nagle's algorithm off: an answer written in parts would wait for a delayed ACK
    server.set_tcp_nodelay(true);
    listeners_.push_back(Listener{name, &server, 0});
}

bool ListenerSet::bind(const char* host) {
    for (Listener& listener : listeners_) {
        listener.port = listener.server->bind_to_any_port(host);
        if (listener.port <= 0) {
            std::cerr << program_ << ": cannot bind " << listener.name << "\n";
            return false;
        }
    }
    return true;
}

// The threads are already running when a failed port file makes this return false, so stop is
// still needed.
bool ListenerSet::announce(const std::string& port_file, bool named_lines) {
    std::string ports;
    for (const Listener& listener : listeners_) {
        ports += "PORT " + (named_lines ? listener.name + " " : std::string()) +
                 std::to_string(listener.port) + "\n";
        httplib::Server* server = listener.server;
        threads_.emplace_back([server] { server->listen_after_bind(); });
    }
    for (const Listener& listener : listeners_) {
        // Waits at most 500 x 10 ms = 5 s for each listener.
        for (int i = 0; i < 500 && !listener.server->is_running(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ports += "READY\n";
    std::cout << ports << std::flush;
    if (!port_file.empty() && !write_port_file(port_file, ports)) {
        std::cerr << program_ << ": cannot write " << port_file << "\n";
        return false;
    }
    return true;
}

void ListenerSet::wait_for_stop(const sigset_t& stop_signals, pid_t parent,
                                const std::function<bool()>& stop_requested) const {
    // A 200 ms tick bounds how late a stop request or the parent's death is noticed.
    timespec tick{0, 200 * 1000 * 1000};
    while (!stop_requested()) {
        const int signal_number = sigtimedwait(&stop_signals, nullptr, &tick);
        if (signal_number == SIGTERM || signal_number == SIGINT) {
            break;
        }
        // An orphaned process gets a new parent, so getppid changes; parent 0 turns the check off.
        if (parent > 0 && getppid() != parent) {
            break;
        }
    }
}

void ListenerSet::stop() {
    // Every server is told to stop before the first join, so they wind down together.
    for (Listener& listener : listeners_) {
        listener.server->stop();
    }
    for (std::thread& thread : threads_) {
        if (thread.joinable()) {
            thread.join();
        }
    }
    threads_.clear();
}

} // namespace fakesvc
