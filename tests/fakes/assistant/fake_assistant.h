#pragma once
// FakeAssistant: runs the test server of the assistant's log-in service (the program
// fake_assistant) for one test. The constructor makes a fresh 14-character client key,
// starts the server with it on a free 127.0.0.1 port and waits until it answers; the
// destructor stops it. Tests script answers per operation and read back what the server
// received, with its headers and signature checked. See README.md. Failures to start or to
// talk to the server throw std::runtime_error.

#include <sys/types.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <json/json.h>

#include "tests/fakes/listener/server_process.h"

namespace fakeassist {

// One scripted answer. With nothing set: the operation's default answer.
class Answer {
public:
    Answer() = default;
    // "resultCode" and "resultDesc" over the default answer (texts in UTF-8).
    static Answer result(const std::string& code, const std::string& desc);
    // The body exactly as given (not JSON, wrong shapes). "{base}" becomes the server's URL.
    static Answer raw(const std::string& body);
    // A member of any JSON type; strings are UTF-8, "{base}" inside them the server's URL.
    Answer& set(const std::string& name, const Json::Value& value);
    Answer& remove(const std::string& name);
    // Start from an empty object, not the default answer.
    Answer& replace_all();
    Answer& status(int status);
    Answer& delay_ms(int ms);
    const Json::Value& spec() const { return spec_; }

private:
    Json::Value spec_{Json::objectValue};
};

struct AssistRequest {
    long seq = 0;
    std::string kind;       // "operation", "qr", "page" or "unknown"
    std::string operation;  // "getBarcodeUrl4spos", "getLoginInfo4spos", "loginByAcc"
    std::string method;
    std::string target;
    std::string body;                                        // raw bytes
    std::vector<std::pair<std::string, std::string>> headers;  // names in lower case, in order
    std::map<std::string, std::string> members;              // raw bytes (GBK as sent)
    bool verified = false;
    std::string verify_error;
    std::string sign_string;
    std::string served;  // script, default, builtin, rejected
    std::string reply_body;
    std::string member(const std::string& name) const;
};

class FakeAssistant {
public:
    FakeAssistant();
    ~FakeAssistant();
    FakeAssistant(const FakeAssistant&) = delete;
    FakeAssistant& operator=(const FakeAssistant&) = delete;

    // "http://127.0.0.1:<port>/": operation names are appended without a separator.
    const std::string& url() const { return url_; }
    // The key the server checks signatures with; a test installs it for the client.
    const std::string& client_key() const { return client_key_; }
    // The address of a QR picture the server serves: names beginning "missing" give 404,
    // "broken" bytes that are no picture, "large" a picture followed by 3 MiB of zeros.
    std::string qr_url(const std::string& name) const;
    pid_t pid() const { return server_.pid(); }

    // Answers for an operation in turn, one per request that passes the checks; then the
    // operation's default (set_default) or the built-in one.
    void push(const std::string& operation, const std::vector<Answer>& answers);
    // getLoginInfo4spos answers "0000" with these "loginStat" values in turn; "1" carries
    // the merchant fields given.
    void push_login_states(const std::vector<std::string>& states,
                           const std::map<std::string, std::string>& merchant = {});
    void set_default(const std::string& operation, const Answer& answer);
    void clear();

    std::vector<AssistRequest> requests(const std::string& operation = std::string()) const;
    std::vector<AssistRequest> qr_requests() const;
    // The browser's requests: "queryFuncInfo" (the signed form, its fields in members and
    // checked against the merchant's public key) and "help"; all of them when empty.
    std::vector<AssistRequest> page_requests(const std::string& page = std::string()) const;
    // The merchant's public key (PEM) the form's signature is checked with.
    void set_merchant_public_key(const std::string& pem);

    // The picture bytes the server sends for a QR name.
    static std::string qr_picture(const std::string& name);

private:
    Json::Value control(const std::string& command, const Json::Value& body) const;
    std::vector<AssistRequest> records_of(const std::string& kind,
                                          const std::string& operation) const;
    void start();

    fakesvc::TempDir work_;
    std::string work_dir_;
    std::string client_key_;
    std::string url_;
    int port_ = 0;
    fakesvc::ServerProcess server_;
};

}  // namespace fakeassist
