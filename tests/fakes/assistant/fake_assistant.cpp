/*
 * Drives a separate server process from a test through HTTP. Construction picks a random client
 * key, launches the program with it and reads the chosen port from a file; after that, scripting
 * and reading back are JSON POSTs to /__control/<command> on that port. Answer collects the wanted
 * changes to a reply in a JSON spec, which push and set_default send. The record readers fetch the
 * server's whole list on every call and filter it here, so they hold no copy that could go stale.
 */
#include "tests/fakes/assistant/fake_assistant.h"

#include <unistd.h>

#include <httplib.h>

#include "tests/fakes/assistant/qr_picture.h"
#include "tests/fakes/gateway/crypto_util.h"
#include "tests/fakes/gateway/json_bytes.h"
#include "tests/fakes/listener/server_process.h"

namespace fakeassist {
namespace {

const char kWho[] = "fake_assistant";

// Marked as never returning, so callers need no fallback path: control uses result right after its
// check.
[[noreturn]] void fail(const std::string& why) {
    fakesvc::fail(kWho, why);
}

// Creates the "members" object on first use and returns a reference into spec, so that an
// assignment through it lands in the spec itself.
Json::Value& members_of(Json::Value& spec) {
    if (!spec["members"].isObject()) {
        spec["members"] = Json::Value(Json::objectValue);
    }
    return spec["members"];
}

}  // namespace

// set returns a reference to the temporary Answer, so the return statement copies it before the
// temporary ends.
Answer Answer::result(const std::string& code, const std::string& desc) {
    return Answer().set("resultCode", code).set("resultDesc", desc);
}

Answer Answer::raw(const std::string& body) {
    Answer answer;
    // Stored beside "members", not inside it, so a body text cannot be mixed up with a member
    // named "raw".
    answer.spec_["raw"] = body;
    return answer;
}

Answer& Answer::set(const std::string& name, const Json::Value& value) {
    // A name set twice keeps the last value.
    members_of(spec_)[name] = value;
    return *this;
}

Answer& Answer::remove(const std::string& name) {
    // The first append turns the null entry into an array. The name is only listed here; a value
    // set for it earlier stays in "members".
    spec_["remove"].append(name);
    return *this;
}

Answer& Answer::replace_all() {
    spec_["replace"] = true;
    return *this;
}

Answer& Answer::status(int status) {
    spec_["status"] = status;
    return *this;
}

Answer& Answer::delay_ms(int ms) {
    spec_["delay_ms"] = ms;
    return *this;
}

// An absent member and one sent empty both give an empty string; a test that must tell them apart
// has to look in members.
std::string AssistRequest::member(const std::string& name) const {
    auto found = members.find(name);
    return found == members.end() ? std::string() : found->second;
}

// A failure on the way stops the server and removes the work folder with the members.
FakeAssistant::FakeAssistant()
    : work_(kWho, "/tmp", "fake_assistant."), work_dir_(work_.path()),
      client_key_(fakegw::random_alnum(14)), server_(kWho) {
    // Runs in the constructor body because it needs the work folder, the key and server_ already
    // built.
    start();
}

// Members are destroyed in reverse order of declaration: server_ goes first, and work_, whose
// folder holds the port file and the log, goes after it.
FakeAssistant::~FakeAssistant() = default;

void FakeAssistant::start() {
    std::string program = FAKE_ASSISTANT_PROGRAM;
    std::string port_file = work_dir_ + "/ports";
    std::string log_file = work_dir_ + "/server.err";
    // The parent pid lets the server end by itself when the test process dies without running the
    // destructor.
    std::vector<std::string> argv{program, "--client-key", client_key_, "--port-file",
                                  port_file, "--parent-pid", std::to_string(getpid())};
    server_.start(argv, port_file, log_file);
    port_ = server_.port("");
    if (port_ <= 0) {
        fail("bad port file: " + server_.report());
    }
    url_ = "http://127.0.0.1:" + std::to_string(port_) + "/";
}

std::string FakeAssistant::qr_url(const std::string& name) const {
    return url_ + "qr/" + name;
}

// Opens a new connection for each command and turns any failure into an exception. It is const
// because it changes the server's state, not a member of this object.
Json::Value FakeAssistant::control(const std::string& command, const Json::Value& body) const {
    httplib::Client client("127.0.0.1", port_);
    client.set_connection_timeout(10);
    client.set_read_timeout(10);
    auto result = client.Post(("/__control/" + command).c_str(), fakegw::write_json(body),
                              "application/json");
    // False only when no HTTP response arrived, as on a refused connection or a timeout; an error
    // status still gives a result and is tested below.
    if (!result) {
        fail("control " + command + ": no answer");
    }
    Json::Value answer;
    std::string error;
    // Parsed before the status is looked at, so a body that is not JSON is reported as a parse
    // error whatever its status.
    if (!fakegw::parse_json(result->body, true, &answer, &error)) {
        fail("control " + command + ": " + error);
    }
    if (result->status != 200) {
        fail("control " + command + ": " + result->body);
    }
    return answer;
}

// Sends all answers in one request, in the vector's order, so the script arrives whole and not
// answer by answer.
void FakeAssistant::push(const std::string& operation, const std::vector<Answer>& answers) {
    Json::Value body(Json::objectValue);
    body["operation"] = operation;
    body["replies"] = Json::Value(Json::arrayValue);
    for (const Answer& answer : answers) {
        body["replies"].append(answer.spec());
    }
    control("push", body);
}

// With states "0", "0", "1" this pushes three answers, and only the third has the merchant fields.
// Those are set after "loginStat", so a merchant entry of that name would replace the state.
void FakeAssistant::push_login_states(const std::vector<std::string>& states,
                                      const std::map<std::string, std::string>& merchant) {
    std::vector<Answer> answers;
    for (const std::string& state : states) {
        Answer answer;
        answer.set("loginStat", state);
        if (state == "1") {
            for (const auto& member : merchant) {
                answer.set(member.first, member.second);
            }
        }
        answers.push_back(answer);
    }
    push("getLoginInfo4spos", answers);
}

void FakeAssistant::set_default(const std::string& operation, const Answer& answer) {
    Json::Value body(Json::objectValue);
    body["operation"] = operation;
    // A single spec under "reply", where push sends an array under "replies".
    body["reply"] = answer.spec();
    control("default", body);
}

void FakeAssistant::clear() {
    control("clear", Json::Value(Json::objectValue));
}

std::vector<AssistRequest> FakeAssistant::requests(const std::string& operation) const {
    return records_of("operation", operation);
}

std::vector<AssistRequest> FakeAssistant::page_requests(const std::string& page) const {
    // The page name is compared with the record's "operation" field, which is why both readers can
    // share records_of.
    return records_of("page", page);
}

void FakeAssistant::set_merchant_public_key(const std::string& pem) {
    Json::Value body(Json::objectValue);
    body["pem"] = pem;
    control("merchant_key", body);
}

// Keeps the records of one kind, in the server's order; an empty operation matches every name. A
// field missing from a record reads as JSON null, which converts to an empty string, 0 or false
// and does not throw.
std::vector<AssistRequest> FakeAssistant::records_of(const std::string& kind,
                                                     const std::string& operation) const {
    Json::Value answer = control("requests", Json::Value(Json::objectValue));
    std::vector<AssistRequest> out;
    for (const Json::Value& record : answer["requests"]) {
        if (record["kind"].asString() != kind ||
            (!operation.empty() && record["operation"].asString() != operation)) {
            continue;
        }
        AssistRequest request;
        request.seq = record["seq"].asInt64();
        request.kind = record["kind"].asString();
        request.operation = record["operation"].asString();
        request.method = record["method"].asString();
        request.target = record["target"].asString();
        request.body = record["body"].asString();
        // Headers stay a list of pairs, so repeated names and their order survive.
        for (const Json::Value& pair : record["headers"]) {
            request.headers.emplace_back(pair[0].asString(), pair[1].asString());
        }
        for (const std::string& name : record["members"].getMemberNames()) {
            request.members[name] = record["members"][name].asString();
        }
        request.verified = record["verified"].asBool();
        request.verify_error = record["verify_error"].asString();
        request.sign_string = record["sign_string"].asString();
        request.served = record["served"].asString();
        request.reply_body = record["reply_body"].asString();
        out.push_back(request);
    }
    return out;
}

// Fills in only seq, kind, method and target. The other fields keep their defaults, so verified is
// false here without meaning that a signature failed.
std::vector<AssistRequest> FakeAssistant::qr_requests() const {
    Json::Value answer = control("requests", Json::Value(Json::objectValue));
    std::vector<AssistRequest> out;
    for (const Json::Value& record : answer["requests"]) {
        if (record["kind"].asString() == "qr") {
            AssistRequest request;
            request.seq = record["seq"].asInt64();
            request.kind = "qr";
            request.method = record["method"].asString();
            request.target = record["target"].asString();
            out.push_back(request);
        }
    }
    return out;
}

std::string FakeAssistant::qr_picture(const std::string& name) {
    // The namespace is needed: the bare name would find this member function and recurse without
    // end.
    return fakeassist::qr_picture(name);
}

}  // namespace fakeassist
