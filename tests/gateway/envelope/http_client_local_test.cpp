// HttpClient and download_to_file at the transport level: refused URLs, refused
// connections, a listener that never replies, and a socket that answers one request with
// fixed bytes and keeps the request's bytes (the order of its header lines included).

#include "gateway/http_client.h"
#include "gateway/curl_library.h"

#include <arpa/inet.h>
#include <chrono>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "platform/files.h"
#include "tests/gateway/envelope/test_support.h"

using namespace envelope_test;

namespace {

// A TCP socket on a free 127.0.0.1 port; listening ones take connections into the backlog
// and never answer, closed ones leave a port that refuses.
class LocalPort {
public:
    // The port stays 0 in the zeroed address, so bind() picks a free one and getsockname() reads
    // it back; that has to happen before close(). With listening true the kernel completes
    // handshakes by itself, so a client connects, sends its request and then waits. A failure here
    // marks the test as failed but does not stop it.
    explicit LocalPort(bool listening) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
            (listening && listen(fd_, 8) != 0)) {
            ADD_FAILURE() << "no local socket";
        }
        port_ = ntohs(addr.sin_port);
        if (!listening) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~LocalPort() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    LocalPort(const LocalPort&) = delete;
    LocalPort& operator=(const LocalPort&) = delete;

    std::string url(const char* scheme = "http") const {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) + "/pay";
    }
    int fd() const { return fd_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// Answers one connection with fixed bytes once the request's head and body are in.
class OneAnswer {
public:
    // The thread starts in the constructor body, when port_, answer_ and request_ already exist.
    // The port is listening by then, so a client may connect before serve() reaches accept().
    explicit OneAnswer(std::string answer) : port_(true), answer_(std::move(answer)) {
        thread_ = std::thread([this] { serve(); });
    }
    // Joins before the members go, since serve() uses them. accept() has no time-out, so a test
    // that creates a OneAnswer must connect to it once or the destructor waits for good.
    ~OneAnswer() { thread_.join(); }
    OneAnswer(const OneAnswer&) = delete;
    OneAnswer& operator=(const OneAnswer&) = delete;

    std::string url() const { return port_.url(); }
    // The request as received; call after the client returned.
    const std::string& request() const { return request_; }

private:
    void serve() {
        int conn = accept(port_.fd(), nullptr, nullptr);
        if (conn < 0) {
            return;
        }
        char buffer[4096];
        // npos stands for "length not known yet" and keeps the loop reading until the blank line
        // after the headers has come in.
        size_t want = std::string::npos;
        while (request_.size() < want) {
            ssize_t n = recv(conn, buffer, sizeof buffer, 0);
            if (n <= 0) {
                break;
            }
            request_.append(buffer, static_cast<size_t>(n));
            const size_t end = request_.find("\r\n\r\n");
            if (end != std::string::npos && want == std::string::npos) {
                // The name with its colon and space is 16 characters, hence at + 16. A missing
                // header gives npos, which is not below end, so the length is 0. With the head's
                // blank line at 180 and Content-Length: 2, want becomes 180 + 4 + 2 = 186.
                const size_t at = request_.find("Content-Length: ");
                const size_t length = at < end ? std::stoul(request_.substr(at + 16)) : 0;
                want = end + 4 + length;
            }
        }
        // Sent only after the last change to request_. MSG_NOSIGNAL matters when the client hangs
        // up in the middle of a large answer: send() then returns an error instead of raising
        // SIGPIPE, which would end the whole test process.
        send(conn, answer_.data(), answer_.size(), MSG_NOSIGNAL);
        // Ends the stream after the last byte; a reply without Content-Length has no other mark
        // for the end of its body.
        shutdown(conn, SHUT_WR);
        close(conn);
    }

    LocalPort port_;
    std::string answer_;
    std::string request_;
    std::thread thread_;
};

// For "200 OK" and "{}" this gives the status line, Content-Length: 2, Connection: close, a blank
// line and the body. Each line in extra_headers must bring its own CRLF, because the blank line
// follows it directly. The length counts bytes, zeros included.
std::string http_answer(const std::string& status, const std::string& body,
                        const std::string& extra_headers = "") {
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n" + extra_headers + "\r\n" + body;
}

class HttpLocal : public ::testing::Test {
protected:
    // The private log is set up first, so that clear_log() empties this process's own file.
    void SetUp() override {
        use_private_log();
        clear_log();
    }
};

TEST_F(HttpLocal, OnlyHttpAndHttpsUrlsGoOutAndOthersPrintNothing) {
    const char* urls[] = {"ftp://127.0.0.1/file", "127.0.0.1/pay",       "",
                          "file:///etc/passwd",   "http//missing-colon", "gopher://127.0.0.1:70/"};
    for (const char* url : urls) {
        SCOPED_TRACE(url);
        HttpClient client("client");
        // Starts non-empty so that the check below proves a failed post() clears the reply rather
        // than leaving it alone.
        std::string reply = "stale";
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(client.post(url, "{}", reply), kHttpFailed);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(reply, "");
    }
    // SetUp() emptied the log and the loop never clears it, so this one check covers all the URLs.
    EXPECT_EQ(log_text(), "");
}

TEST_F(HttpLocal, RefusedConnectionFailsWithTheDiagnosticOnStderrAndInTheLog) {
    LocalPort closed(false);
    // https fails in the same way as http: the connection is refused before any TLS handshake
    // starts.
    for (const char* scheme : {"http", "https"}) {
        SCOPED_TRACE(scheme);
        // Without this the https pass could find the line that the http pass logged.
        clear_log();
        HttpClient client("client");
        std::string reply = "stale";
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(client.post(closed.url(scheme), "{}", reply), kHttpFailed);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        // rfind() with position 0 can match only at the very start, which makes it a prefix test;
        // the text after the bracket is left open.
        EXPECT_EQ(err.rfind("dwError = 7 (", 0), 0u) << err; // CURLE_COULDNT_CONNECT
        EXPECT_NE(log_text().find("VEMTORA_LOG_ERROR dwError = 7 ("), std::string::npos);
        EXPECT_EQ(reply, "");
    }
}

TEST_F(HttpLocal, SilentServerTimesOutWithTwo) {
    LocalPort silent(true);
    // Held in a named variable so that it lasts to the end of the test; an unnamed temporary would
    // be gone before post() runs.
    const ShortHttpTimeOut short_time_out("1500");
    HttpClient client("client");
    std::string reply = "stale";
    testing::internal::CaptureStderr();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client.post(silent.url(), "{}", reply), kHttpTimeout);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // 28 is libcurl's CURLE_OPERATION_TIMEDOUT.
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("dwError = 28 (", 0), 0u);
    EXPECT_EQ(reply, "");
    // The bounds lie around the 1500 ms limit: the lower one shows that the client really waited,
    // the upper one leaves room for a slow machine.
    EXPECT_LT(elapsed, std::chrono::seconds(8));
    EXPECT_GE(elapsed, std::chrono::milliseconds(1200));
}

TEST_F(HttpLocal, FailedDownloadLeavesTheTargetAndNoTemporaryFile) {
    ScratchDir dir;
    const std::string target = dir.file("0001.jpg");
    write_bytes(target, "old picture");
    LocalPort closed(false);
    LocalPort silent(true);
    struct Row {
        const char* name;
        std::string url;
        int result;
    } rows[] = {
        {"ftp URL", "ftp://127.0.0.1/0001.jpg", kHttpFailed},
        {"refused", closed.url(), kHttpFailed},
        {"silent", silent.url(), kHttpTimeout},
    };
    // Keeps the diagnostics of the failing rows out of the test output; their text is not checked
    // here.
    testing::internal::CaptureStderr();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The short limit goes in as the last argument, so this test needs no ShortHttpTimeOut.
        EXPECT_EQ(download_to_file(row.url, target, kDownloadCap, 1500), row.result);
        EXPECT_EQ(read_bytes(target), "old picture");
        std::vector<std::string> files, folders;
        ASSERT_TRUE(platform::list_dir(dir.path(), files, folders));
        // The list must match exactly, so a temporary file left beside the target would show up as
        // a second name.
        EXPECT_EQ(files, std::vector<std::string>{"0001.jpg"});
    }
    testing::internal::GetCapturedStderr();
}

} // namespace

namespace {

TEST_F(HttpLocal, RequestCarriesAgentHeadersInOrderAndTheBodyAsGiven) {
    OneAnswer server(http_answer("200 OK", "{}"));
    HttpClient client("client");
    // The two high bytes and the backslashes would come out changed if the client converted or
    // escaped the body on its way out.
    const std::string body("{\n   \"a\" : \"\xd6\xd0\\\\\"\n}\n", 20);
    std::string reply;
    ASSERT_EQ(client.post(server.url(), body, reply), kHttpOk);
    EXPECT_EQ(reply, "{}");
    const std::string& req = server.request();
    EXPECT_EQ(req.rfind("POST /pay HTTP/1.1\r\n", 0), 0u) << req;
    EXPECT_NE(req.find("\r\nUser-Agent: client\r\n"), std::string::npos);
    // Each text starts and ends with CRLF, so it matches only a whole header line with exactly
    // this value.
    const char* ordered[] = {"\r\nAccept: *,*/*\r\n", "\r\nAccept-Language: zh-cn\r\n",
                             "\r\nContent-Type: application/x-www-form-urlencoded\r\n",
                             "\r\nAccept-Encoding: gzip, deflate\r\n"};
    size_t last = 0;
    for (const char* header : ordered) {
        SCOPED_TRACE(header);
        const size_t at = req.find(header);
        ASSERT_NE(at, std::string::npos) << req;
        EXPECT_GT(at, last);
        last = at;
    }
    EXPECT_EQ(req.find("Expect:"), std::string::npos);
    // The second search starts one character past the first hit, so npos means that the header
    // occurs once. The loop above has already shown that there is a first hit.
    EXPECT_EQ(req.find("Accept-Encoding", req.find("Accept-Encoding") + 1), std::string::npos);
    EXPECT_EQ(req.substr(req.find("\r\n\r\n") + 4), body);
}

TEST_F(HttpLocal, ReplyBytesAreKeptWholeAndConvertedOnceToTheLocalCodePage) {
    std::string big(3000, 'x');
    // Code that treated the reply as a C string would stop here and return 1500 bytes instead of
    // 3000.
    big[1500] = '\0';
    struct Row {
        const char* name;
        std::string status;
        std::string body;
        // Differs from body only in the U+4E2D row, where three UTF-8 bytes become the two bytes
        // D6 D0; post_bytes() must return body itself in every row.
        std::string local; // what post() gives
    } rows[] = {
        {"3000 bytes with a zero inside", "200 OK", big, big},
        {"empty body", "200 OK", "", ""},
        {"UTF-8 of U+4E2D", "200 OK", "\xe4\xb8\xad", "\xd6\xd0"},
        {"status 500 with a body", "500 Internal Server Error", "{\"resultCode\":\"9\"}",
         "{\"resultCode\":\"9\"}"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        {
            OneAnswer server(http_answer(row.status, row.body));
            std::string reply;
            // The status 500 row expects kHttpOk too: post() reports on the transfer and hands the
            // body over, while download_to_file() fails on a 404.
            EXPECT_EQ(HttpClient("client").post(server.url(), "{}", reply), kHttpOk);
            EXPECT_EQ(reply, row.local);
        }
        // A OneAnswer serves a single connection, so the second request needs a new one.
        OneAnswer server(http_answer(row.status, row.body));
        std::string bytes;
        EXPECT_EQ(HttpClient("client").post_bytes(server.url(), "{}", bytes), kHttpOk);
        EXPECT_EQ(bytes, row.body);
    }
}

TEST_F(HttpLocal, GzipReplyIsDecoded) {
    ScratchDir dir;
    const std::string plain =
        "{\"resultCode\":\"0000\",\"resultDesc\":\"" + std::string(200, 'z') + "\"}";
    write_bytes(dir.file("reply.json"), plain);
    std::string gz;
    ASSERT_EQ(run("gzip -c " + quoted(dir.file("reply.json")), &gz), 0);
    // Content-Length is taken from the compressed bytes, as they travel, and not from the size of
    // plain.
    OneAnswer server(http_answer("200 OK", gz, "Content-Encoding: gzip\r\n"));
    std::string bytes;
    ASSERT_EQ(HttpClient("client").post_bytes(server.url(), "{}", bytes), kHttpOk);
    EXPECT_EQ(bytes, plain);
}

TEST_F(HttpLocal, ReplyOverTheCapFailsWithOne) {
    const std::string body(kHttpReplyCap + 1, 'a');
    // Announced length over the cap, and a body that runs past it without a length.
    for (bool announced : {true, false}) {
        SCOPED_TRACE(announced ? "announced" : "unannounced");
        // Without a length the client can notice the excess only by counting what arrives; both
        // ways must end in the same message and an empty reply.
        OneAnswer server(announced ? http_answer("200 OK", body)
                                   : "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body);
        std::string reply = "stale";
        testing::internal::CaptureStderr();
        EXPECT_EQ(HttpClient("client").post(server.url(), "{}", reply), kHttpFailed);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("reply larger than"),
                  std::string::npos);
        EXPECT_EQ(reply, "");
    }
}

TEST_F(HttpLocal, DownloadReplacesTheTargetOnlyWithAWhole2xxBody) {
    ScratchDir dir;
    const std::string target = dir.file("logo.jpg");
    write_bytes(target, "old");
    {
        // The body arrives whole, so the status alone must keep it from replacing the target.
        OneAnswer server(http_answer("404 Not Found", "no such picture"));
        testing::internal::CaptureStderr();
        EXPECT_EQ(download_to_file(server.url(), target), kHttpFailed);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(read_bytes(target), "old");
    }
    {
        OneAnswer server(http_answer("200 OK", std::string(100, 'p')));
        testing::internal::CaptureStderr();
        // The cap is one byte below the 100-byte body, the smallest excess there is.
        EXPECT_EQ(download_to_file(server.url(), target, 99), kHttpFailed);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(read_bytes(target), "old");
    }
    {
        // The explicit length is needed because the third byte is zero; without it the string
        // would end after two bytes.
        const std::string picture("\xff\xd8\x00picture\xff\xd9", 12);
        OneAnswer server(http_answer("200 OK", picture));
        EXPECT_EQ(download_to_file(server.url(), target), kHttpOk);
        EXPECT_EQ(read_bytes(target), picture);
    }
    std::vector<std::string> files, folders;
    ASSERT_TRUE(platform::list_dir(dir.path(), files, folders));
    EXPECT_EQ(files, std::vector<std::string>{"logo.jpg"});
}

// libcurl is loaded at the first transfer: every call it needs is found, or the load fails
// with a reason naming what is missing and nothing is kept.
TEST(CurlLibrary, LoadsEveryCallOrSaysWhatIsMissing) {
    std::string error;
    const CurlLibrary* calls = curl_library(&error);
    ASSERT_NE(calls, nullptr) << error;
    for (const void* call :
         {reinterpret_cast<const void*>(calls->global_init),
          reinterpret_cast<const void*>(calls->easy_init),
          reinterpret_cast<const void*>(calls->easy_setopt),
          reinterpret_cast<const void*>(calls->easy_perform),
          reinterpret_cast<const void*>(calls->easy_getinfo),
          reinterpret_cast<const void*>(calls->easy_strerror),
          reinterpret_cast<const void*>(calls->easy_cleanup),
          reinterpret_cast<const void*>(calls->slist_append),
          reinterpret_cast<const void*>(calls->slist_free_all),
          reinterpret_cast<const void*>(calls->url), reinterpret_cast<const void*>(calls->url_set),
          reinterpret_cast<const void*>(calls->url_get),
          reinterpret_cast<const void*>(calls->url_cleanup),
          reinterpret_cast<const void*>(calls->free)}) {
        EXPECT_NE(call, nullptr);
    }
    // A second call must return the same pointer and not load the library again.
    EXPECT_EQ(curl_library(), calls); // once

    // The first library cannot be loaded at all. The second loads but holds no curl calls, so the
    // reason names curl_global_init. Only the start of the reason is compared, since the loader's
    // own text may follow.
    const struct {
        const char* soname;
        const char* reason;
    } rows[] = {
        {"libcurl-not-installed.so.4", "cannot load libcurl-not-installed.so.4: "},
        {"libz.so.1", "libz.so.1 has no curl_global_init"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.soname);
        // Cleared so that a reason left from the row before cannot pass for this one.
        error.clear();
        EXPECT_EQ(open_curl_library(row.soname, error), nullptr);
        EXPECT_EQ(error.rfind(row.reason, 0), 0u) << error;
    }
}

} // namespace
