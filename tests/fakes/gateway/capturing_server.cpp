#include "tests/fakes/gateway/capturing_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace fakegw {
namespace {

constexpr int kReadTimeoutMs = 5000;
constexpr int kWriteTimeoutMs = 5000;
constexpr int kKeepAliveMs = 5000;
constexpr int kKeepAliveCount = 20;
constexpr int kPollSliceMs = 100;
constexpr size_t kMaxCapture = 64 * 1024;

thread_local const std::string* t_capture = nullptr;

bool wait_for(int sock, short events, int timeout_ms) {
    pollfd fd{sock, events, 0};
    int rc;
    do {
        rc = poll(&fd, 1, timeout_ms);
    } while (rc < 0 && errno == EINTR);
    return rc > 0 && (fd.revents & (events | POLLHUP | POLLERR)) != 0;
}

void address_of(int sock, bool peer, std::string* ip, int* port) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    int rc = peer ? getpeername(sock, reinterpret_cast<sockaddr*>(&address), &length)
                  : getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length);
    if (rc != 0 || address.ss_family != AF_INET) {
        return;
    }
    const auto* in = reinterpret_cast<const sockaddr_in*>(&address);
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
    *ip = text;
    *port = ntohs(in->sin_port);
}

// The bytes the library reads are kept in capture; reads are buffered, since the library
// reads the request head one byte at a time.
class CapturingStream : public httplib::Stream {
public:
    explicit CapturingStream(int sock) : sock_(sock) {}
    void restart_capture() { capture_.clear(); }
    const std::string& capture() const { return capture_; }
    bool buffered() const { return begin_ < buffer_.size(); }

    bool is_readable() const override {
        return buffered() || wait_for(sock_, POLLIN, kReadTimeoutMs);
    }
    bool is_writable() const override { return wait_for(sock_, POLLOUT, kWriteTimeoutMs); }
    ssize_t read(char* ptr, size_t size) override {
        if (!buffered()) {
            if (!wait_for(sock_, POLLIN, kReadTimeoutMs)) {
                return -1;
            }
            buffer_.resize(4096);
            ssize_t got;
            do {
                got = recv(sock_, &buffer_[0], buffer_.size(), 0);
            } while (got < 0 && errno == EINTR);
            if (got <= 0) {
                return got;
            }
            buffer_.resize(static_cast<size_t>(got));
            begin_ = 0;
        }
        size_t count = std::min(size, buffer_.size() - begin_);
        std::memcpy(ptr, buffer_.data() + begin_, count);
        if (capture_.size() < kMaxCapture) {
            capture_.append(buffer_.data() + begin_, count);
        }
        begin_ += count;
        return static_cast<ssize_t>(count);
    }
    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable()) {
            return -1;
        }
        ssize_t sent;
        do {
            sent = send(sock_, ptr, size, MSG_NOSIGNAL);
        } while (sent < 0 && errno == EINTR);
        return sent;
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        address_of(sock_, true, &ip, &port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        address_of(sock_, false, &ip, &port);
    }
    socket_t socket() const override { return sock_; }

private:
    int sock_;
    std::string buffer_;
    size_t begin_ = 0;
    std::string capture_;
};

}  // namespace

std::string CapturingServer::current_raw_request() {
    return t_capture != nullptr ? *t_capture : std::string();
}

bool CapturingServer::process_and_close_socket(socket_t sock) {
    CapturingStream stream(sock);
    bool ok = false;
    for (int served = 0; served < kKeepAliveCount; ++served) {
        // Wait for the next request of a kept-alive connection, in slices, so a stopping
        // server is not held up by an idle connection.
        bool ready = stream.buffered();
        for (int waited = 0; !ready && waited < kKeepAliveMs; waited += kPollSliceMs) {
            if (svr_sock_ == INVALID_SOCKET) {
                break;
            }
            ready = wait_for(sock, POLLIN, kPollSliceMs);
        }
        if (!ready) {
            break;
        }
        stream.restart_capture();
        t_capture = &stream.capture();
        bool closed = false;
        ok = process_request(stream, served + 1 == kKeepAliveCount, closed, nullptr);
        t_capture = nullptr;
        if (!ok || closed) {
            break;
        }
    }
    shutdown(sock, SHUT_RDWR);
    close(sock);
    return ok;
}

}  // namespace fakegw
