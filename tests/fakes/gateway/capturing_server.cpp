#include "tests/fakes/gateway/capturing_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <openssl/err.h>

namespace fakegw {
namespace {

constexpr int kIoTimeoutMs = 5000;
constexpr int kKeepAliveMs = 5000;
constexpr int kKeepAliveCount = 20;
constexpr int kPollSliceMs = 100;
constexpr size_t kMaxHeadLine = 64 * 1024;
constexpr size_t kMaxCapture = 17 * 1024 * 1024;
const char kFormType[] = "application/x-www-form-urlencoded";
// The library parses a body of type kFormType into request parameters; under this name it stays an
// ordinary body.
const char kShownType[] = "application/x-gateway-body";

// Points into a stream on the stack of process_and_close_socket, so it is set only while a request
// is processed and is null otherwise.
thread_local const std::string* t_capture = nullptr;

// An interrupted poll starts again with the full timeout. Hang-up and error count as ready, so the
// read or write that follows meets the condition at once and does not wait.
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
    // On failure or a non-IPv4 address, ip and port keep the caller's values.
    if (rc != 0 || address.ss_family != AF_INET) {
        return;
    }
    const auto* in = reinterpret_cast<const sockaddr_in*>(&address);
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
    *ip = text;
    *port = ntohs(in->sin_port);
}

// "Content-Type: application/x-www-form-urlencoded..." with the type replaced.
std::string shown_line(const std::string& line) {
    const char kName[] = "content-type:";
    // sizeof counts the closing zero: 14 for the 13 characters of the name, so sizeof kName - 1 is
    // the index just after the colon. The name is compared without regard to case, the type
    // exactly.
    if (line.size() < sizeof kName || strncasecmp(line.c_str(), kName, sizeof kName - 1) != 0) {
        return line;
    }
    size_t value = line.find_first_not_of(" \t", sizeof kName - 1);
    if (value == std::string::npos || line.compare(value, std::strlen(kFormType), kFormType) != 0) {
        return line;
    }
    return line.substr(0, value) + kShownType + line.substr(value + std::strlen(kFormType));
}

// One connection, plain or TLS. The request head is handed to the library line by line (it
// reads it a byte at a time), so a line can be shown changed; the body goes through as is.
// capture keeps every byte as received.
class CapturingStream : public httplib::Stream {
public:
    // Borrows both handles; the caller frees the SSL object and closes the socket after the last
    // use.
    CapturingStream(int sock, SSL* ssl) : sock_(sock), ssl_(ssl) {}

    // raw_ is kept on purpose: it may already hold the start of the next request, received
    // together with the end of the last.
    void next_request() {
        capture_.clear();
        in_head_ = true;
    }
    const std::string& capture() const { return capture_; }
    // Must be asked before polling: bytes in raw_, or already decrypted inside OpenSSL, no longer
    // make the socket readable.
    bool has_buffered() const {
        return line_pos_ < line_.size() || !raw_.empty() ||
               (ssl_ != nullptr && SSL_pending(ssl_) > 0);
    }

    bool is_readable() const override {
        return has_buffered() || wait_for(sock_, POLLIN, kIoTimeoutMs);
    }
    bool is_writable() const override { return wait_for(sock_, POLLOUT, kIoTimeoutMs); }

    ssize_t read(char* ptr, size_t size) override {
        // A new head line is fetched only when the last one is used up. After the blank line
        // in_head_ is false, and reads go on to raw_ once that line is handed over.
        if (in_head_ && line_pos_ == line_.size() && !next_head_line()) {
            return -1;
        }
        if (line_pos_ < line_.size()) {
            size_t count = std::min(size, line_.size() - line_pos_);
            std::memcpy(ptr, line_.data() + line_pos_, count);
            line_pos_ += count;
            return static_cast<ssize_t>(count);
        }
        if (raw_.empty() && !receive()) {
            return -1;
        }
        size_t count = std::min(size, raw_.size());
        std::memcpy(ptr, raw_.data(), count);
        // Captures what is handed on, not all that was received, so bytes of a following request
        // stay out of this one's capture.
        keep(raw_.substr(0, count));
        raw_.erase(0, count);
        return static_cast<ssize_t>(count);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable()) {
            return -1;
        }
        if (ssl_ != nullptr) {
            int sent = SSL_write(ssl_, ptr, static_cast<int>(size));
            return sent > 0 ? sent : -1;
        }
        ssize_t sent;
        do {
            // MSG_NOSIGNAL makes a closed peer an error return; without it SIGPIPE could end the
            // process.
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
    // Adds one chunk to raw_. Timeout, end of connection and error all return false, and the
    // callers do not tell them apart.
    bool receive() {
        char chunk[16384];
        if (ssl_ != nullptr) {
            if (SSL_pending(ssl_) <= 0 && !wait_for(sock_, POLLIN, kIoTimeoutMs)) {
                return false;
            }
            int got = SSL_read(ssl_, chunk, sizeof chunk);
            if (got <= 0) {
                // OpenSSL's error queue belongs to the thread, so entries left here could be taken
                // for errors of a later connection.
                ERR_clear_error();
                return false;
            }
            raw_.append(chunk, static_cast<size_t>(got));
            return true;
        }
        if (!wait_for(sock_, POLLIN, kIoTimeoutMs)) {
            return false;
        }
        ssize_t got;
        do {
            got = recv(sock_, chunk, sizeof chunk, 0);
        } while (got < 0 && errno == EINTR);
        if (got <= 0) {
            return false;
        }
        raw_.append(chunk, static_cast<size_t>(got));
        return true;
    }

    // The next line of the head, up to its line feed, into line_.
    bool next_head_line() {
        size_t end;
        // With "GET / HTTP/1.1\r\nHo" in raw_, end is 15: 16 bytes become the line and "Ho" waits
        // for more input.
        while ((end = raw_.find('\n')) == std::string::npos && raw_.size() < kMaxHeadLine) {
            if (!receive()) {
                if (raw_.empty()) {
                    return false;
                }
                end = raw_.size() - 1;  // what came before the connection ended
                break;
            }
        }
        if (end == std::string::npos) {
            end = raw_.size() - 1;  // an over-long line goes on as it is; the library refuses it
        }
        std::string line = raw_.substr(0, end + 1);
        raw_.erase(0, end + 1);
        // Has to come before shown_line, or the capture would hold the replaced type.
        keep(line);
        if (line == "\r\n" || line == "\n") {
            in_head_ = false;
        } else {
            line = shown_line(line);
        }
        line_ = line;
        line_pos_ = 0;
        return true;
    }

    void keep(const std::string& bytes) {
        // The limit is tested before appending, so the last piece may go past it. Later bytes are
        // dropped from the capture only; the request itself goes on.
        if (capture_.size() < kMaxCapture) {
            capture_ += bytes;
        }
    }

    int sock_;
    SSL* ssl_;
    std::string raw_;   // received, not yet handed on
    std::string line_;  // the head line being handed on
    size_t line_pos_ = 0;
    bool in_head_ = true;
    std::string capture_;
};

void set_io_timeouts(int sock) {
    timeval timeout{kIoTimeoutMs / 1000, 0};
    setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(sock, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    // An answer goes out in several writes (TLS records, head and body): with Nagle's
    // algorithm on, each one after the first waits for the client's delayed ACK, about
    // 40 ms, and every exchange would pay it.
    const int one = 1;
    setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

}  // namespace

CapturingServer::CapturingServer() = default;

CapturingServer::CapturingServer(const std::string& cert_file, const std::string& key_file)
    : ctx_(SSL_CTX_new(TLS_server_method())) {
    // The chain stops at the first step that fails, and a null context is never passed on. The
    // last step checks that the key belongs to the certificate. Callers learn of a failure only
    // through is_valid.
    valid_ = ctx_ != nullptr &&
             SSL_CTX_set_min_proto_version(ctx_.get(), TLS1_2_VERSION) == 1 &&
             SSL_CTX_use_certificate_chain_file(ctx_.get(), cert_file.c_str()) == 1 &&
             SSL_CTX_use_PrivateKey_file(ctx_.get(), key_file.c_str(), SSL_FILETYPE_PEM) == 1 &&
             SSL_CTX_check_private_key(ctx_.get()) == 1;
    ERR_clear_error();
}

CapturingServer::~CapturingServer() = default;

bool CapturingServer::is_valid() const {
    return valid_ && httplib::Server::is_valid();
}

// Returns a copy, which stays good after the request; it must be called on the thread that handles
// the request, and gives an empty string elsewhere.
std::string CapturingServer::current_raw_request() {
    return t_capture != nullptr ? *t_capture : std::string();
}

// Takes over the socket and closes it on each path out. The result is that of the last request
// processed, or false if there was none.
bool CapturingServer::process_and_close_socket(socket_t sock) {
    set_io_timeouts(sock);
    SslPtr ssl;
    if (ctx_) {
        ssl.reset(SSL_new(ctx_.get()));
        if (!ssl || SSL_set_fd(ssl.get(), sock) != 1 || SSL_accept(ssl.get()) != 1) {
            ERR_clear_error();  // a client that refuses the certificate ends here
            ssl.reset();
            shutdown(sock, SHUT_RDWR);
            close(sock);
            return false;
        }
    }
    // One stream serves the whole connection, since bytes read ahead for the next request live in
    // it.
    CapturingStream stream(sock, ssl.get());
    bool ok = false;
    for (int served = 0; served < kKeepAliveCount; ++served) {
        // Wait for the next request of a kept-alive connection in slices, so a stopping
        // server is not held up by an idle connection.
        bool ready = stream.has_buffered();
        // At most 5000 / 100 = 50 polls; a stopped server is noticed within about one slice.
        for (int waited = 0; !ready && waited < kKeepAliveMs; waited += kPollSliceMs) {
            if (svr_sock_ == INVALID_SOCKET) {
                break;
            }
            ready = wait_for(sock, POLLIN, kPollSliceMs);
        }
        if (!ready) {
            break;
        }
        stream.next_request();
        // The address stays the same while the string grows, so a handler sees the head and
        // whatever body has been read by then.
        t_capture = &stream.capture();
        bool closed = false;
        // On the 20th request the second argument is true, telling the library to close the
        // connection after it.
        ok = process_request(stream, served + 1 == kKeepAliveCount, closed, nullptr);
        t_capture = nullptr;
        if (!ok || closed) {
            break;
        }
    }
    if (ssl) {
        // Sends the TLS closing message, so it must run while the socket is still open.
        SSL_shutdown(ssl.get());
        ERR_clear_error();
    }
    ssl.reset();
    shutdown(sock, SHUT_RDWR);
    // SSL_set_fd does not hand over the descriptor, so freeing the SSL object leaves the socket
    // open until this call.
    close(sock);
    return ok;
}

}  // namespace fakegw
