#pragma once
// FakeUpdateService: runs the test update service (the program fake_update_service) for one
// test fixture. The constructor makes a CA and a certificate for 127.0.0.1 with the openssl
// command line (in a folder of its own, removed by the destructor), starts the server on free
// 127.0.0.1 ports and waits until it answers. Tests script the update answers, put files up
// for download with the faults they need, and read back every request the server received.
// Failures to start or to talk to the server throw std::runtime_error.

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include <json/json.h>

#include "tests/fakes/listener/server_process.h"

namespace fakeupd {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// One file object of an answer's "result" list, as the service sends it.
struct Offer {
    std::string filename;
    std::string file_size;
    std::string file_md5;
    std::string file_url;
};

// How a file is served.
struct ServedFile {
    std::string content;
    int status = 200;
    long chunk = 0;         // > 0: sent in pieces of this many bytes ...
    int chunk_delay_ms = 0; // ... each after this pause (a slow file)
    long cut_after = -1;    // >= 0: the whole length announced, the connection dropped here
    std::string location;   // a redirect to this URL
};

// One request as the server received it.
struct Record {
    long seq = 0;
    std::string kind;     // "update", "download" or "other"
    std::string listener; // "http" or "https"
    std::string method;
    std::string path;
    std::string body;
    HeaderList headers;    // as the server library lists them
    bool parsed = false;   // update: the body is a JSON object
    Json::Value members;   // update: the body's members
    std::string file;      // download: the file id
    int status = 0;        // the status answered
    long bytes_sent = 0;   // download: body bytes handed to the connection
    bool complete = false; // download: the whole body went out

    std::string header(const std::string& name) const; // case-insensitive, "" when absent
    std::string member(const std::string& name) const; // a string member, "" otherwise
};

class FakeUpdateService {
public:
    FakeUpdateService();
    ~FakeUpdateService();
    FakeUpdateService(const FakeUpdateService&) = delete;
    FakeUpdateService& operator=(const FakeUpdateService&) = delete;

    // Base URLs without a final "/", as update_url takes them.
    const std::string& http_url() const { return http_url_; }
    const std::string& https_url() const { return https_url_; }
    // The CA that issued the https listener's certificate (for 127.0.0.1 and localhost).
    const std::string& ca_file() const { return ca_file_; }

    // Update answers in turn, one per update check; with none queued the default answer,
    // which is "resultCode" "0000" with "isUpgrade" "0" until set_default_answer.
    void push_answer(const std::string& body, int status = 200, int delay_ms = 0);
    void set_default_answer(const std::string& body, int status = 200);

    // Puts a file up under a fresh id and gives its URL on the listener asked for.
    std::string serve(const ServedFile& file, bool https = false);
    // Serves content and gives the offer a conforming service makes for it: the name, the
    // size in decimal, the lower-case MD5 and the URL.
    Offer offer(const std::string& filename, const std::string& content, bool https = false);
    // The answer that offers these files: "resultCode" "0000", "isUpgrade" "1", "result"
    // the list as JSON text.
    static std::string upgrade_answer(const std::vector<Offer>& offers);
    static std::string md5_hex(const std::string& bytes);

    std::vector<Record> requests() const;
    std::vector<Record> update_checks() const;
    std::vector<Record> downloads() const;
    int pending_answers() const;
    void clear_requests();

private:
    Json::Value control(const std::string& command, const Json::Value& body) const;
    void start_server();

    fakesvc::TempDir work_;
    std::string work_dir_;
    std::string ca_file_;
    std::string http_url_;
    std::string https_url_;
    int http_port_ = 0;
    int served_ = 0;
    fakesvc::ServerProcess server_;
};

} // namespace fakeupd
