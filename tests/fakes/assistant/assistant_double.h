#pragma once
// AssistantDouble: the assistant's log-in service as the test server answers it, apart from
// the HTTP listener. Written from the protocol: the three operations "getBarcodeUrl4spos",
// "getLoginInfo4spos" and "loginByAcc" are POSTs of a styled JSON object of strings, signed
// with "signContent" = Base64(MD5(sign string || client key)), the sign string being the
// other members as name=value pairs in byte order of the names joined by "&". See README.md.

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <json/json.h>

namespace fakeassist {

struct HttpCall {
    std::string method;
    std::string path;
    std::string target;
    std::string body;
    std::string raw_request;  // the request as received, head included
    std::string base_url;     // "http://127.0.0.1:<port>"
};

struct HttpAnswer {
    int status = 200;
    std::string body;
    std::string content_type = "application/json;charset=UTF-8";
    int delay_ms = 0;
};

class AssistantDouble {
public:
    explicit AssistantDouble(std::string client_key);

    HttpAnswer handle(const HttpCall& call);
    bool stop_requested() const;

private:
    HttpAnswer control(const std::string& command, const HttpCall& call);
    HttpAnswer operation(const std::string& name, const HttpCall& call);
    HttpAnswer qr(const HttpCall& call);
    HttpAnswer reply_from(const std::string& name, const Json::Value& spec,
                          const HttpCall& call);
    Json::Value default_reply(const std::string& name);
    bool check(const std::string& name, const HttpCall& call, Json::Value& record);

    mutable std::mutex mutex_;
    std::string client_key_;
    std::map<std::string, std::deque<Json::Value>> scripts_;
    std::map<std::string, Json::Value> defaults_;
    Json::Value records_{Json::arrayValue};
    long seq_ = 0;
    long codes_ = 0;
    bool stop_ = false;
};

}  // namespace fakeassist
