#pragma once
// The test gateway server's behaviour, apart from any socket: it takes one HTTP request and
// gives the answer, verifying, decrypting, scripting and recording on the way. Thread-safe;
// the listeners of fake_gateway call it from their worker threads.

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <json/json.h>

#include "tests/fakes/gateway/crypto_util.h"
#include "tests/fakes/gateway/json_bytes.h"
#include "tests/fakes/gateway/operation_table.h"

namespace fakegw {

struct HttpCall {
    std::string listener;  // "http", "https", ... as named on the command line
    std::string base_url;  // scheme://127.0.0.1:port of that listener
    std::string method;
    std::string path;      // without the query
    std::string target;    // as in the request line
    Pairs headers;             // sorted by name
    std::string raw_request;   // the bytes as received, where the listener keeps them
    std::string body;
    std::string remote;
};

struct HttpAnswer {
    int status = 200;
    std::string content_type = "application/json;charset=UTF-8";
    Pairs headers;
    std::string body;     // as it goes on the wire (compressed where scripted)
    int delay_ms = 0;     // wait this long before answering
    long cut_after = -1;  // send only this many body bytes, then drop the connection
};

// One scripted reply of an operation path (see README.md for the members of its JSON form).
struct ScriptedReply {
    Json::Value members{Json::objectValue};
    std::vector<std::string> remove;
    bool replace = false;
    std::string sign = "auto";
    std::string sign_value;
    bool has_mac_key = false;
    std::string mac_key;
    int delay_ms = 0;
    int status = 200;
    std::string encoding;
    bool has_raw = false;
    std::string raw_body;
    long raw_repeat = 1;  // the raw body this many times over (replies past a size cap)
    std::string content_type;
    long cut_after = -1;
    Pairs headers;

    bool parse(const Json::Value& spec, std::string* error);
};

class GatewayDouble {
public:
    GatewayDouble(std::string merchant_public_key_file, std::string server_private_key_file);
    GatewayDouble(const GatewayDouble&) = delete;
    GatewayDouble& operator=(const GatewayDouble&) = delete;

    // Loads the key files named at construction; false with the reason otherwise.
    bool load_keys(std::string* error);
    HttpAnswer handle(const HttpCall& call);
    // Sleeps up to ms, less when a stop is requested.
    void wait(int ms);
    void request_stop();
    bool stop_requested() const;

private:
    struct Keys {
        std::string mac_key;
        std::string pin_key;
        std::string secret_key;
        std::string token;
        bool fixed = false;  // hand these out at every sign-in instead of new ones
    };
    struct Config {
        std::string login_sign_type = "YES";
        bool omit_login_sign_type = false;
        std::string invalid_time;  // empty: tomorrow's date and "000000"
        std::string mbr_has_open = "0";
        Json::Value gates;
        bool reject_unverified = true;
    };
    struct LogoFault {
        std::string mode;
        int remaining = -1;  // -1: every time
        int delay_ms = 0;
        std::string location;  // "redirect": where to
    };
    struct Verdict {
        bool parsed = false;
        bool verified = false;
        Json::Value members{Json::objectValue};  // string members only
    };

    void reset_locked();
    HttpAnswer handle_control(const HttpCall& call, const std::string& command);
    HttpAnswer control_reply(const Json::Value& body);
    HttpAnswer control_config(const Json::Value& body);
    HttpAnswer control_keys(const HttpCall& call, const Json::Value& body);
    HttpAnswer control_logo_fault(const Json::Value& body);
    HttpAnswer handle_logo(const HttpCall& call, Json::Value* record);
    HttpAnswer handle_operation(const Operation& op, const HttpCall& call, Json::Value* record);
    Verdict examine_request(const Operation& op, const HttpCall& call, Json::Value* record);
    void decrypt_members(const Json::Value& members, Json::Value* record);
    void verify_request(const Operation& op, const Json::Value& body, Json::Value* record,
                        bool* verified);
    HttpAnswer answer_with(const Operation& op, const HttpCall& call, const Json::Value& members,
                           const ScriptedReply& entry, Json::Value* record);
    Json::Value builtin_reply(const Operation& op, const HttpCall& call,
                              const Json::Value& members, Keys* issued);
    Json::Value login_reply(const HttpCall& call, Keys* issued);
    void pay_reply(const Json::Value& request, Json::Value* reply);
    void query_reply(const Json::Value& request, Json::Value* reply);
    Json::Value resolve(const Json::Value& value, const HttpCall& call) const;
    bool sign_reply(const Operation& op, const ScriptedReply& entry, Json::Value* reply,
                    Json::Value* record);
    std::string gate_type_map(const HttpCall& call) const;
    std::string next_serial();

    std::string merchant_public_key_file_;
    std::string server_private_key_file_;
    PkeyPtr merchant_public_;
    PkeyPtr server_private_;
    PkeyPtr startup_merchant_public_;
    PkeyPtr startup_server_private_;
    PkeyPtr other_private_;  // made on first use, for replies signed with a wrong key

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;

    Config config_;
    Keys keys_;
    std::map<std::string, std::deque<ScriptedReply>> queues_;
    std::map<std::string, ScriptedReply> defaults_;
    std::map<std::string, LogoFault> logo_faults_;
    std::deque<Json::Value> records_;
    long next_seq_ = 1;
    long serial_ = 0;
    std::map<std::string, Json::Value> orders_;  // by merOrdId, for order queries
};

}  // namespace fakegw
