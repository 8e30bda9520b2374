/*
 * Plays a payment gateway for tests: handle() takes a parsed HTTP call and returns the answer to
 * send, and does no network work itself. Paths under /__control/ script the double and read back
 * what it saw; logo and operation calls are answered and logged in records_. An operation request
 * is parsed, checked and decrypted, then answered from the queued replies, the stored default or a
 * built-in reply, which answer_with() edits, signs, encodes and logs. One mutex guards the shared
 * keys, settings, queues and orders, and load_keys() must succeed before RSA signatures can be
 * checked or made.
 */
#include "tests/fakes/gateway/gateway_double.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <set>

#include "tests/fakes/gateway/jpeg_logo.h"

namespace fakegw {
namespace {

constexpr size_t kMaxRecords = 5000;
// Upper limit for scripted delays, in milliseconds: 600000 is ten minutes.
constexpr int kMaxDelayMs = 600000;
// Bounds the whole scripted body after repetition, not the fragment that is repeated;
// ScriptedReply::parse divides it by the fragment's size.
constexpr long kMaxReplyBytes = 256L * 1024 * 1024;
constexpr size_t kMaxRecordedReply = 1024 * 1024;
const char kControlPrefix[] = "/__control/";
const char kLogoPrefix[] = "/logo/";
// The body of a "large" logo: well past any picture a gateway hands out.
constexpr size_t kLargeLogoBytes = 4u << 20;

// The reference count goes up before the key is wrapped, so the new holder and the old one each
// own a reference to the same key. A null key gives a null holder and is not passed to OpenSSL.
PkeyPtr share(EVP_PKEY* key) {
    if (key == nullptr) {
        return nullptr;
    }
    EVP_PKEY_up_ref(key);
    return PkeyPtr(key);
}

std::string local_date(int day_offset, const char* format) {
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    // The day may run past the end of the month: mktime() normalises it, so 31 January plus 1
    // becomes 32 January and then 1 February. The second localtime_r() refills the fields from the
    // shifted time.
    parts.tm_mday += day_offset;
    // -1 has mktime() work out daylight saving for the shifted day. Keeping today's flag across a
    // clock change would move the time by an hour, which near midnight can land on the wrong date.
    parts.tm_isdst = -1;
    std::time_t shifted = std::mktime(&parts);
    localtime_r(&shifted, &parts);
    // The formatted text has to fit in 31 characters plus the terminator; the "%Y%m%d" used here
    // takes 8.
    char text[32];
    std::strftime(text, sizeof text, format, &parts);
    return text;
}

// A missing member, a member that is not a string and a value that is not an object all come back
// as empty text, so callers cannot tell them from a member sent as "". The object check comes
// first because JsonCpp does not allow member access on arrays or scalars.
std::string text_of(const Json::Value& object, const char* name) {
    if (!object.isObject()) {
        return std::string();
    }
    const Json::Value& value = object[name];
    return value.isString() ? value.asString() : std::string();
}

bool starts_with(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

HttpAnswer json_answer(int status, const Json::Value& body) {
    HttpAnswer answer;
    answer.status = status;
    answer.content_type = "application/json;charset=UTF-8";
    answer.body = write_json(body);
    return answer;
}

HttpAnswer control_error(const std::string& message) {
    Json::Value body(Json::objectValue);
    body["error"] = message;
    return json_answer(400, body);
}

HttpAnswer control_ok() {
    Json::Value body(Json::objectValue);
    body["ok"] = true;
    return json_answer(200, body);
}

Json::Value pairs_to_json(const Pairs& pairs) {
    Json::Value out(Json::arrayValue);
    for (const auto& pair : pairs) {
        Json::Value row(Json::arrayValue);
        row.append(pair.first);
        row.append(pair.second);
        out.append(row);
    }
    return out;
}

// The request head up to its blank line, and its header lines in the order sent.
bool split_raw_head(const std::string& raw, std::string* head, Pairs* headers) {
    // Without a blank line the head is incomplete, and the outputs are left untouched for the
    // caller to fall back on.
    size_t end = raw.find("\r\n\r\n");
    if (end == std::string::npos) {
        return false;
    }
    *head = raw.substr(0, end + 4);
    size_t line = raw.find("\r\n") + 2;  // past the request line
    // end is where the last header's line break starts, so end + 2 is the start of the blank line.
    // For "GET / HTTP/1.1", "A: b" and a blank line, end is 20 and line starts at 16; one header
    // is read, line becomes 22 and the loop stops. With no headers line already equals end + 2.
    while (line < end + 2) {
        size_t next = raw.find("\r\n", line);
        std::string text = raw.substr(line, next - line);
        size_t colon = text.find(':');
        if (colon != std::string::npos) {
            // Spaces and tabs before the value are dropped, those after it are kept. A line
            // without a colon is skipped, and a header with nothing after the colon gets an empty
            // value.
            size_t value = text.find_first_not_of(" \t", colon + 1);
            headers->emplace_back(text.substr(0, colon),
                                  value == std::string::npos ? "" : text.substr(value));
        }
        line = next + 2;
    }
    return true;
}

// Accepts 1 to 100 ASCII letters, digits, dots, underscores and hyphens, not starting with a dot.
// A slash is refused, so a nested path under /logo/ gets a 404.
bool valid_logo_name(const std::string& name) {
    if (name.empty() || name.size() > 100 || name[0] == '.') {
        return false;
    }
    for (char c : name) {
        bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                  c == '.' || c == '_' || c == '-';
        if (!ok) {
            return false;
        }
    }
    return true;
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        // Moving past the inserted text keeps it from being searched again; otherwise a
        // replacement that contains the searched text would never finish. The searched text must
        // not be empty.
        at += to.size();
    }
    return text;
}

Json::Value gate(const char* id, const char* name, const char* rule) {
    Json::Value g(Json::objectValue);
    g["gateId"] = id;
    g["gateName"] = name;
    // {base} is a placeholder that resolve() swaps for the base URL of the call being answered, so
    // the logo link leads back to the address the client used.
    g["gateLogo"] = std::string("{base}/logo/") + id + ".jpg";
    g["gateCheckRule"] = rule;
    return g;
}

// gateList is a plain array here, which keeps the list easy to edit; gate_type_map() turns it into
// JSON text when a login reply is built. The rules are regular expressions for a pay code: the
// first takes 18 digits starting 10 to 15, the second 16 to 24 digits starting 25 to 30, the third
// 16 to 19 digits starting 62.
Json::Value default_gates() {
    Json::Value groups(Json::arrayValue);
    Json::Value scan(Json::objectValue);
    scan["showType"] = "1";
    scan["gateList"] = Json::Value(Json::arrayValue);
    scan["gateList"].append(gate("0001", "微信支付", "^1[0-5][0-9]{16}$"));
    scan["gateList"].append(gate("0002", "支付宝", "^(2[5-9]|30)[0-9]{14,22}$"));
    groups.append(scan);
    Json::Value card(Json::objectValue);
    card["showType"] = "2";
    card["gateList"] = Json::Value(Json::arrayValue);
    card["gateList"].append(gate("0003", "银联卡", "^62[0-9]{14,17}$"));
    groups.append(card);
    return groups;
}

// Members of the request that a reply echoes, where the request has them.
void echo(const Json::Value& request, Json::Value* reply,
          std::initializer_list<const char*> names) {
    // A name the request lacks is left out of the reply rather than added as null.
    for (const char* name : names) {
        if (request.isMember(name)) {
            (*reply)[name] = request[name];
        }
    }
}

// The pay reply's "params" for the gateways paid through an outside library: the MapService
// request fields for "0033" and "0034", the insurance-card texts for "0056".
std::string outside_library_params(const Json::Value& request, const Json::Value& reply) {
    std::string gate_id = text_of(request, "gateId");
    Json::Value params(Json::objectValue);
    if (gate_id == "0033" || gate_id == "0034") {
        params["CashRegNo"] = "000001";
        params["CasherNo"] = "000001";
        params["StoreNo"] = text_of(request, "merDepId");
        // paySeq comes from next_serial(), eight date digits and then six counter digits, so
        // dropping eight characters leaves the counter: a paySeq ending in 000042 gives "000042".
        // The reply must already hold paySeq, as substr() throws on a text shorter than 8.
        params["CashTraceNo"] = reply["paySeq"].asString().substr(8);
        params["TransType"] = "00";
        params["TransAmount"] = text_of(request, "ordAmt");
        params["BusinessDay"] = reply["payDate"].asString();
        params["Account_sum"] = "1";
        params["Account_list"] = "01|" + text_of(request, "ordAmt");
    } else if (gate_id == "0056") {
        params["strin"] = "PK|" + text_of(request, "merOrdId") + "|" + text_of(request, "ordAmt");
        params["add_info"] = text_of(request, "addiInfo");
    } else {
        return std::string();
    }
    return write_json_ascii(params);
}

Json::Value success() {
    Json::Value reply(Json::objectValue);
    reply["resultCode"] = "0000";
    reply["resultDesc"] = "成功";
    reply["signType"] = "N";
    return reply;
}

// A missing member reads as null and fails the type test, as do strings and booleans, so asInt64()
// is reached only for a value that converts. Both bounds are included.
bool int_in(const Json::Value& v, long low, long high) {
    return v.isInt64() && v.asInt64() >= low && v.asInt64() <= high;
}

// Reads the optional members of a reply spec, each checked for its type and range; the first
// fault stops the reading and leaves its reason.
class SpecReader {
public:
    SpecReader(const Json::Value& spec, std::string* error) : spec_(spec), error_(error) {}
    bool ok() const { return ok_; }

    // True means the member was there and was stored; false means it was absent, refused, or an
    // earlier fault had already stopped the reading. An empty allowed set accepts every string.
    // The caller uses the result to tell an empty text from no text at all.
    bool text(const char* name, std::string* out, const std::set<std::string>& allowed = {}) {
        if (!ok_ || !spec_.isMember(name)) {
            return false;
        }
        const Json::Value& value = spec_[name];
        if (!value.isString() || (!allowed.empty() && allowed.count(value.asString()) == 0)) {
            return refuse(std::string(name) + " must be " +
                          (allowed.empty() ? "a string" : "one of the documented texts"));
        }
        *out = value.asString();
        return true;
    }
    void boolean(const char* name, bool* out) {
        if (ok_ && spec_.isMember(name)) {
            if (!spec_[name].isBool()) {
                refuse(std::string(name) + " must be true or false");
                return;
            }
            *out = spec_[name].asBool();
        }
    }
    // The range is checked on the 64-bit value before the cast, so low and high must fit in Int.
    template <typename Int>
    void integer(const char* name, long low, long high, Int* out) {
        if (ok_ && spec_.isMember(name)) {
            if (!int_in(spec_[name], low, high)) {
                refuse(std::string(name) + " must be an integer from " + std::to_string(low) +
                       " to " + std::to_string(high));
                return;
            }
            *out = static_cast<Int>(spec_[name].asInt64());
        }
    }
    // An array whose items pass item(), which appends them.
    template <typename Item>
    void list(const char* name, const char* shape, Item item) {
        if (!ok_ || !spec_.isMember(name)) {
            return;
        }
        const Json::Value& value = spec_[name];
        if (!value.isArray()) {
            refuse(std::string(name) + " must be " + shape);
            return;
        }
        for (const Json::Value& element : value) {
            // Items taken before the bad one stay appended, so the object being filled must be
            // thrown away when parsing fails.
            if (!item(element)) {
                refuse(std::string(name) + " must be " + shape);
                return;
            }
        }
    }
    // Only the first reason is kept, since later faults may merely follow from it. It returns
    // false so that callers can refuse and return in one statement.
    bool refuse(const std::string& reason) {
        if (ok_) {
            *error_ = reason;
        }
        ok_ = false;
        return false;
    }

private:
    const Json::Value& spec_;
    std::string* error_;
    bool ok_ = true;
};

}  // namespace

// Fills this reply from a control spec, leaving members the spec does not name at their defaults.
// On failure the object may be partly filled; control_reply() drops it and stores nothing.
bool ScriptedReply::parse(const Json::Value& spec, std::string* error) {
    if (!spec.isObject()) {
        *error = "a reply must be a JSON object";
        return false;
    }
    static const std::set<std::string> kKnown = {
        "members", "remove", "replace", "sign", "sign_value", "mac_key", "delay_ms", "status",
        "encoding", "raw_body", "raw_repeat", "content_type", "cut_after", "headers"};
    SpecReader read(spec, error);
    // Unknown names are refused before anything is read, so a misspelt member fails when the test
    // scripts it and not later as a reply that behaves oddly. A new member must be added to kKnown
    // as well as read below.
    for (const std::string& name : spec.getMemberNames()) {
        if (kKnown.count(name) == 0) {
            return read.refuse("unknown reply member " + name);
        }
    }
    if (spec.isMember("members")) {
        if (!spec["members"].isObject()) {
            return read.refuse("members must be an object");
        }
        members = spec["members"];
    }
    read.list("remove", "an array of names", [this](const Json::Value& name) {
        remove.push_back(name.isString() ? name.asString() : std::string());
        return name.isString();
    });
    read.boolean("replace", &replace);
    read.text("sign", &sign, {"auto", "wrong", "omit", "empty", "value", "number", "other_key"});
    read.text("sign_value", &sign_value);
    // The flag records presence apart from the value, so a script can sign with an empty MAC key,
    // which differs from giving none.
    has_mac_key = read.text("mac_key", &mac_key);
    read.integer("delay_ms", 0, kMaxDelayMs, &delay_ms);
    read.integer("status", 200, 599, &status);
    read.text("encoding", &encoding, {"", "gzip", "deflate", "deflate_raw"});
    has_raw = read.text("raw_body", &raw_body);
    // If raw_body was given but was not a string, has_raw is false here too; refuse() then keeps
    // the earlier reason about raw_body.
    if (spec.isMember("raw_repeat") && !has_raw) {
        return read.refuse("raw_repeat needs raw_body");
    }
    // The repeat limit shrinks as the fragment grows: a raw_body of 1 MiB may repeat 256 times,
    // one of 1 KiB 262144 times. An empty fragment counts as one byte to avoid dividing by zero.
    long most = kMaxReplyBytes / static_cast<long>(std::max<size_t>(raw_body.size(), 1));
    read.integer("raw_repeat", 1, most, &raw_repeat);
    read.text("content_type", &content_type);
    read.integer("cut_after", 0, 1L << 30, &cut_after);
    read.list("headers", "an array of [name, value]", [this](const Json::Value& row) {
        bool pair = row.isArray() && row.size() == 2 && row[0].isString() && row[1].isString();
        if (pair) {
            headers.emplace_back(row[0].asString(), row[1].asString());
        }
        return pair;
    });
    return read.ok();
}

GatewayDouble::GatewayDouble(std::string merchant_public_key_file,
                             std::string server_private_key_file)
    : merchant_public_key_file_(std::move(merchant_public_key_file)),
      server_private_key_file_(std::move(server_private_key_file)) {
    config_.gates = default_gates();
}

// Loads the startup keys, which are kept apart from the working ones so that a reset can bring
// them back. The working keys are filled by reset_locked() at the end, so they stay unset if a
// first load fails; the error says which of the two files was at fault.
bool GatewayDouble::load_keys(std::string* error) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string why;
    startup_merchant_public_ = load_public_key_file(merchant_public_key_file_, &why);
    if (!startup_merchant_public_) {
        *error = "merchant public key: " + why;
        return false;
    }
    startup_server_private_ = load_private_key_file(server_private_key_file_, &why);
    if (!startup_server_private_) {
        *error = "server private key: " + why;
        return false;
    }
    reset_locked();
    return true;
}

// The caller must hold mutex_. Returns keys, settings, scripts, faults, records and orders to the
// startup state. serial_ is left running, so serials handed out after a reset do not start again
// from those given before it, and stop_ is left alone, so a reset does not cancel a shutdown.
void GatewayDouble::reset_locked() {
    // The working keys share the startup keys, so replacing them through the config command leaves
    // the startup ones in place.
    merchant_public_ = share(startup_merchant_public_.get());
    server_private_ = share(startup_server_private_.get());
    config_ = Config();
    // A fresh Config does not carry the default gates, so they are set again here, as in the
    // constructor.
    config_.gates = default_gates();
    keys_ = Keys();
    queues_.clear();
    defaults_.clear();
    logo_faults_.clear();
    records_.clear();
    orders_.clear();
    next_seq_ = 1;
}

// Sleeps for up to ms milliseconds and returns early once a stop is asked for. The mutex is
// released while waiting, so other calls go on being handled. The predicate also covers a stop set
// before the wait began and wake-ups without a cause.
void GatewayDouble::wait(int ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stop_; });
}

void GatewayDouble::request_stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    wake_.notify_all();
}

bool GatewayDouble::stop_requested() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return stop_;
}

// The mutex is held for the whole call, so requests are handled one at a time and see a consistent
// set of keys and scripts. It is not recursive: code reached from here must not call wait(),
// request_stop(), stop_requested() or load_keys(). A scripted delay is only returned in the
// answer, not slept here, as that would block the other callers.
HttpAnswer GatewayDouble::handle(const HttpCall& call) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Control calls return before the record is started, so they take no sequence number and do
    // not appear among the recorded requests.
    if (starts_with(call.path, kControlPrefix)) {
        return handle_control(call, call.path.substr(std::strlen(kControlPrefix)));
    }
    Json::Value record(Json::objectValue);
    record["seq"] = static_cast<Json::Int64>(next_seq_++);
    record["listener"] = call.listener;
    record["method"] = call.method;
    record["path"] = call.path;
    record["target"] = call.target;
    record["headers"] = pairs_to_json(call.headers);
    std::string raw_head;
    Pairs ordered;
    if (split_raw_head(call.raw_request, &raw_head, &ordered)) {
        record["raw_head"] = raw_head;
        // The headers split from the raw head replace the parsed ones, as they keep the order in
        // which they were sent; header_order tells a test whether it may rely on that.
        record["headers"] = pairs_to_json(ordered);
        record["header_order"] = true;
    } else {
        record["header_order"] = false;
    }
    record["body"] = call.body;
    record["operation"] = "";

    HttpAnswer answer;
    const Operation* op = find_operation_by_path(call.path);
    if (call.method == "GET" && starts_with(call.path, kLogoPrefix)) {
        // The record is passed along so that the handler can add its own findings to it; the reply
        // fields are added below once the answer is known.
        answer = handle_logo(call, &record);
    } else if (op != nullptr && call.method == "POST") {
        answer = handle_operation(*op, call, &record);
    } else {
        answer.status = 404;
        answer.content_type = "text/plain";
        answer.body = "no such path";
        record["served"] = "not_found";
    }
    record["reply_status"] = answer.status;
    // answer_with() has already stored the text before compression, and perhaps only its start.
    // Other answers, such as logos and the 404, are stored as they are.
    if (!record.isMember("reply_body")) {
        record["reply_body"] = answer.body;
    }
    record["reply_delay_ms"] = answer.delay_ms;
    record["reply_cut_after"] = static_cast<Json::Int64>(answer.cut_after);
    records_.push_back(record);
    // The oldest record makes room for the 5001st. Sequence numbers go on counting, so a first
    // record with seq 2 shows that one was dropped.
    if (records_.size() > kMaxRecords) {
        records_.pop_front();
    }
    return answer;
}

// ---- logos ----------------------------------------------------------------------------------

HttpAnswer GatewayDouble::handle_logo(const HttpCall& call, Json::Value* record) {
    (*record)["kind"] = "logo";
    std::string name = call.path.substr(std::strlen(kLogoPrefix));
    HttpAnswer answer;
    if (!valid_logo_name(name)) {
        answer.status = 404;
        answer.content_type = "text/plain";
        answer.body = "no such logo";
        (*record)["served"] = "not_found";
        return answer;
    }
    std::string mode = "ok";
    int delay_ms = 0;
    std::string location;
    auto fault = logo_faults_.find(name);
    // A fault set for the exact name wins over the "*" entry, even when it is used up: a spent or
    // "ok" entry therefore shields its logo from the "*" fault.
    if (fault == logo_faults_.end()) {
        fault = logo_faults_.find("*");
    }
    if (fault != logo_faults_.end() && fault->second.remaining != 0) {
        mode = fault->second.mode;
        delay_ms = fault->second.delay_ms;
        location = fault->second.location;
        // A positive count falls with each use and a negative one lasts until it is replaced or
        // reset. With times 2, two requests get the fault and the third, finding 0, gets the
        // ordinary picture. The count of the "*" entry is shared by the logos that fall back on
        // it.
        if (fault->second.remaining > 0) {
            --fault->second.remaining;
        }
    }
    (*record)["served"] = "logo_" + mode;
    answer.content_type = "image/jpeg";
    answer.body = logo_jpeg(name);
    if (mode == "404") {
        answer.status = 404;
        answer.content_type = "text/plain";
        answer.body = "not found";
    } else if (mode == "cut") {
        // Only the cut point is set; the body stays whole. A picture of 1001 bytes is to be cut
        // after 500.
        answer.cut_after = static_cast<long>(answer.body.size() / 2);
    } else if (mode == "empty") {
        answer.body.clear();
    } else if (mode == "delay") {
        answer.delay_ms = delay_ms;
    } else if (mode == "large") {
        // Zero bytes are added after the picture up to 4194304 bytes, so the body still begins as
        // an ordinary JPEG.
        answer.body.resize(kLargeLogoBytes, '\0');
    } else if (mode == "redirect") {
        answer.status = 302;
        answer.content_type = "text/plain";
        answer.body = "moved";
        // The location is sent exactly as scripted; {base} is not replaced here as it is in
        // scripted replies.
        answer.headers.emplace_back("Location", location);
    } else if (mode == "500") {
        answer.status = 500;
        answer.content_type = "text/plain";
        answer.body = "server error";
    }
    return answer;
}

// ---- operations -----------------------------------------------------------------------------

HttpAnswer GatewayDouble::handle_operation(const Operation& op, const HttpCall& call,
                                           Json::Value* record) {
    (*record)["kind"] = "operation";
    (*record)["operation"] = op.name;
    // The request is examined even when rejection is switched off, so the record shows its faults
    // whatever answer is sent.
    Verdict verdict = examine_request(op, call, record);

    ScriptedReply entry;
    std::string served;
    // A body that does not parse is also unverified, so this test has to come first for the two
    // faults to get different result codes. A rejected request takes nothing from the queue, and
    // because the entry replaces the built-in reply, it notes no order and issues no keys.
    if (!verdict.parsed && config_.reject_unverified) {
        served = "rejected";
        entry.replace = true;
        entry.members["resultCode"] = "9002";
        entry.members["resultDesc"] = "请求报文格式错误";
        entry.members["signType"] = "N";
    } else if (!verdict.verified && config_.reject_unverified) {
        served = "rejected";
        entry.replace = true;
        entry.members["resultCode"] = "9001";
        entry.members["resultDesc"] = "签名校验失败";
        entry.members["signType"] = "N";
    } else {
        // A queued reply is used once and removed, a default stays until it is changed or erased.
        // With two queued replies and a default, the first two accepted requests get the queued
        // ones in order and the third gets the default.
        auto queue = queues_.find(op.path);
        if (queue != queues_.end() && !queue->second.empty()) {
            entry = queue->second.front();
            queue->second.pop_front();
            served = "script";
        } else if (defaults_.count(op.path) != 0) {
            entry = defaults_[op.path];
            served = "default";
        } else {
            served = "builtin";
        }
    }
    (*record)["served"] = served;
    return answer_with(op, call, verdict.members, entry, record);
}

// Fills the record with what is right and wrong about a request, and hands back the parse and
// signature results with the string members. The list and object fields are set to empty before
// anything can fail, so a record has them even for a body that does not parse.
GatewayDouble::Verdict GatewayDouble::examine_request(const Operation& op, const HttpCall& call,
                                                      Json::Value* record) {
    Verdict verdict;
    Json::Value body;
    std::string error;
    verdict.parsed = parse_json(call.body, true, &body, &error);
    if (verdict.parsed && !body.isObject()) {
        verdict.parsed = false;
        error = "the root is not an object";
    }
    (*record)["parsed"] = verdict.parsed;
    (*record)["parse_error"] = verdict.parsed ? std::string() : error;
    (*record)["members"] = Json::Value(Json::objectValue);
    (*record)["non_string_members"] = Json::Value(Json::arrayValue);
    (*record)["missing_members"] = Json::Value(Json::arrayValue);
    (*record)["unexpected_members"] = Json::Value(Json::arrayValue);
    (*record)["decrypted"] = Json::Value(Json::objectValue);
    (*record)["decrypt_errors"] = Json::Value(Json::objectValue);
    (*record)["verify"] = op.rsa ? "rsa" : "mac";
    (*record)["verified"] = false;
    if (!verdict.parsed) {
        (*record)["layout_ok"] = false;
        (*record)["layout_error"] = "does not parse";
        (*record)["verify_error"] = "the body does not parse as a JSON object";
        return verdict;
    }
    for (const std::string& name : body.getMemberNames()) {
        if (body[name].isString()) {
            // Only string members reach the reply builders and the decryption, which can therefore
            // read them as text. The others are listed by name, and verify_request() is given the
            // full body because some of them still count towards the signed text.
            verdict.members[name] = body[name];
        } else {
            (*record)["non_string_members"].append(name);
        }
    }
    (*record)["members"] = verdict.members;
    std::string why;
    (*record)["layout_ok"] = styled_layout_ok(call.body, body, &why);
    (*record)["layout_error"] = why;

    // signContent is treated apart from the operation's own member list: it is known from the
    // start here, and its absence is checked separately after the loop.
    std::set<std::string> known{"signContent"};
    for (const RequestMember& member : op.request) {
        known.insert(member.name);
        if (!member.optional && !body.isMember(member.name)) {
            (*record)["missing_members"].append(member.name);
        }
    }
    if (!body.isMember("signContent")) {
        (*record)["missing_members"].append("signContent");
    }
    for (const std::string& name : body.getMemberNames()) {
        if (known.count(name) == 0) {
            (*record)["unexpected_members"].append(name);
        }
    }
    // The token is compared for the MAC operations only, since an RSA operation is the login that
    // hands the token out. A mismatch is recorded but does not affect verified.
    if (!op.rsa) {
        (*record)["token_matches"] = text_of(body, "token") == keys_.token;
    }
    decrypt_members(verdict.members, record);
    verify_request(op, body, record, &verdict.verified);
    return verdict;
}

// Decrypts the encrypted members when signType is exactly "YES" and records each plain text or
// error under the member's name. A failure does not stop the other fields and does not make the
// request unverified.
void GatewayDouble::decrypt_members(const Json::Value& members, Json::Value* record) {
    bool encrypted = text_of(members, "signType") == "YES";
    (*record)["encrypted"] = encrypted;
    if (!encrypted) {
        return;
    }
    struct Field {
        const char* name;
        const std::string* key;
    };
    // The password goes with the PIN key and the two order details with the secret key, as issued
    // by the latest successful login or set through the control path.
    const Field fields[] = {{"payPwd", &keys_.pin_key},
                            {"ordDetail", &keys_.secret_key},
                            {"refundOrdDetail", &keys_.secret_key}};
    for (const Field& field : fields) {
        if (!members.isMember(field.name)) {
            continue;
        }
        std::string plain;
        std::string error;
        if (des3_decrypt_base64(members[field.name].asString(), *field.key, &plain, &error)) {
            (*record)["decrypted"][field.name] = plain;
        } else {
            (*record)["decrypt_errors"][field.name] = error;
        }
    }
}

// Rebuilds the signed text from the body without signContent and compares it with the signature
// received. On each failure verify_error gets the reason and verified stays false.
void GatewayDouble::verify_request(const Operation& op, const Json::Value& body,
                                   Json::Value* record, bool* verified) {
    *verified = false;
    Pairs pairs;
    for (const std::string& name : body.getMemberNames()) {
        if (name == "signContent") {
            continue;
        }
        const Json::Value& value = body[name];
        if (value.isString()) {
            pairs.emplace_back(name, value.asString());
        } else if (value.isNull()) {
            // Null counts as empty text and booleans as true or false. Numbers, arrays and objects
            // end the check before a signed text is recorded, because no single spelling of them
            // could be compared.
            pairs.emplace_back(name, "");
        } else if (value.isBool()) {
            pairs.emplace_back(name, value.asBool() ? "true" : "false");
        } else {
            (*record)["verify_error"] = "member " + name + " has no text form";
            return;
        }
    }
    std::string signed_text = sign_string(pairs);
    (*record)["sign_string"] = signed_text;
    if (!body["signContent"].isString()) {
        (*record)["verify_error"] = "signContent is missing or not a string";
        return;
    }
    std::string received = body["signContent"].asString();
    if (op.rsa) {
        std::string signature;
        if (!base64_decode(received, &signature)) {
            (*record)["verify_error"] = "signContent is not Base64";
            return;
        }
        if (!rsa_sha1_verify(merchant_public_.get(), signed_text, signature)) {
            (*record)["verify_error"] = "the RSA signature does not verify with the merchant key";
            return;
        }
    } else {
        // The expected MAC and the key go into the record before the comparison, so a test that
        // fails can see both sides. The key is the one in force now: a request still signed with
        // the key from before a new login does not match.
        std::string expected = mac_of(signed_text, keys_.mac_key);
        (*record)["expected_mac"] = expected;
        (*record)["mac_key"] = keys_.mac_key;
        if (received != expected) {
            (*record)["verify_error"] = "the MAC differs";
            return;
        }
    }
    (*record)["verify_error"] = "";
    (*record)["verified"] = true;
    *verified = true;
}

// Turns a reply entry into the answer. The order matters: the built-in reply first, then scripted
// members over it, then removals, then the signature over what is left, and compression last.
HttpAnswer GatewayDouble::answer_with(const Operation& op, const HttpCall& call,
                                      const Json::Value& members, const ScriptedReply& entry,
                                      Json::Value* record) {
    HttpAnswer answer;
    answer.status = entry.status;
    answer.delay_ms = entry.delay_ms;
    answer.cut_after = entry.cut_after;
    answer.headers = entry.headers;
    if (!entry.content_type.empty()) {
        answer.content_type = entry.content_type;
    }
    std::string body;
    // A raw body is sent as scripted: nothing is signed, {base} is not replaced, and the built-in
    // reply is not run, so no order is noted and no keys change.
    if (entry.has_raw) {
        body.reserve(entry.raw_body.size() * static_cast<size_t>(entry.raw_repeat));
        for (long i = 0; i < entry.raw_repeat; ++i) {
            body += entry.raw_body;
        }
    } else {
        // New keys are held here until the reply is known to be a signed success, so that a failed
        // login leaves the old keys in force.
        Keys issued;
        bool issuing = false;
        Json::Value reply(Json::objectValue);
        if (!entry.replace) {
            issuing = op.rsa;
            reply = builtin_reply(op, call, members, &issued);
        }
        for (const std::string& name : entry.members.getMemberNames()) {
            reply[name] = resolve(entry.members[name], call);
        }
        // Removal comes after the scripted members are set, so a name given in both places ends up
        // missing.
        for (const std::string& name : entry.remove) {
            reply.removeMember(name);
        }
        if (!sign_reply(op, entry, &reply, record)) {
            answer.status = 500;
            answer.content_type = "text/plain";
            answer.body = "the double could not sign its reply";
            return answer;
        }
        // The code is read after scripting and signing. A script that changes a login's resultCode
        // to anything but "0000" thus keeps the current keys, as a client that sees a failed login
        // would. A login with replace set issues nothing either.
        if (issuing && text_of(reply, "resultCode") == "0000") {
            keys_ = issued;
            (*record)["issued_keys"] = Json::Value(Json::objectValue);
            (*record)["issued_keys"]["mac_key"] = issued.mac_key;
            (*record)["issued_keys"]["pin_key"] = issued.pin_key;
            (*record)["issued_keys"]["secret_key"] = issued.secret_key;
            (*record)["issued_keys"]["token"] = issued.token;
        }
        body = write_json(reply);
    }
    // A huge scripted body is kept in part only, so the record stays quick to fetch.
    (*record)["reply_body"] = body.size() > kMaxRecordedReply ? body.substr(0, kMaxRecordedReply)
                                                               : body;
    (*record)["reply_body_size"] = static_cast<Json::Int64>(body.size());
    (*record)["reply_encoding"] = entry.encoding;
    // reply_body and its size above describe the text before compression, which keeps the record
    // readable.
    if (!entry.encoding.empty()) {
        std::string packed;
        if (!compress_body(entry.encoding, body, &packed)) {
            answer.status = 500;
            answer.content_type = "text/plain";
            answer.body = "compression failed";
            return answer;
        }
        body = packed;
        // Both "deflate" and "deflate_raw" are announced as "deflate", which lets a test try a
        // client against the two forms found under that one name.
        answer.headers.emplace_back("Content-Encoding",
                                    entry.encoding == "gzip" ? "gzip" : "deflate");
    }
    answer.body = body;
    return answer;
}

bool GatewayDouble::sign_reply(const Operation& op, const ScriptedReply& entry, Json::Value* reply,
                               Json::Value* record) {
    // The text is recorded before a "wrong" signature alters it, so the record shows what a
    // correct signature would cover.
    std::string signed_text = sign_string(reply_check_pairs(op, *reply));
    (*record)["reply_sign_string"] = signed_text;
    const std::string& mode = entry.sign;
    if (mode == "omit") {
        reply->removeMember("signContent");
        return true;
    }
    // These modes need no key, so they return before one is looked up and cannot fail. The
    // "number" mode below puts in a JSON number where a string is expected.
    if (mode == "empty" || mode == "value") {
        (*reply)["signContent"] = mode == "empty" ? std::string() : entry.sign_value;
        return true;
    }
    if (mode == "number") {
        (*reply)["signContent"] = 12345;
        return true;
    }
    if (mode == "wrong") {
        signed_text += "#";  // a well-formed signature or MAC over other text
    }
    if (op.rsa) {
        EVP_PKEY* key = server_private_.get();
        if (mode == "other_key") {
            // The second key is made on first use and kept, because generating a 2048-bit RSA key
            // is slow. A reset does not discard it.
            if (!other_private_) {
                other_private_ = generate_rsa_key(2048);
            }
            key = other_private_.get();
        }
        std::string signature;
        if (key == nullptr || !rsa_sha1_sign(key, signed_text, &signature)) {
            return false;
        }
        (*reply)["signContent"] = base64_encode(signature);
    } else {
        // A scripted mac_key replaces the session key for this one reply and does not change
        // keys_. It applies to the MAC operations only.
        std::string key = entry.has_mac_key ? entry.mac_key : keys_.mac_key;
        if (mode == "other_key") {
            key += "other";
        }
        (*reply)["signContent"] = mac_of(signed_text, key);
    }
    return true;
}

// Copies a scripted value, replacing {base} in strings at any depth; member names are not touched.
// Numbers, booleans and null pass through unchanged.
Json::Value GatewayDouble::resolve(const Json::Value& value, const HttpCall& call) const {
    if (value.isString()) {
        return replace_all(value.asString(), "{base}", call.base_url);
    }
    if (value.isArray()) {
        Json::Value out(Json::arrayValue);
        for (const Json::Value& item : value) {
            out.append(resolve(item, call));
        }
        return out;
    }
    if (!value.isObject()) {
        return value;
    }
    // An object whose one member is $json_text becomes a string holding that member's JSON, so
    // {"$json_text": [1]} yields the text of an array and not an array. The inner value is
    // resolved first, so {base} works inside it. With a second member present it is treated as an
    // ordinary object.
    if (value.size() == 1 && value.isMember("$json_text")) {
        return write_json_ascii(resolve(value["$json_text"], call));
    }
    if (value.size() == 1 && value.isMember("$json_raw_text")) {
        return write_json(resolve(value["$json_raw_text"], call));
    }
    Json::Value out(Json::objectValue);
    for (const std::string& name : value.getMemberNames()) {
        out[name] = resolve(value[name], call);
    }
    return out;
}

// Gives 14 characters: today's date in eight digits and a counter in six. The counter wraps after
// 999999, so numbers repeat only after a million serials in one day. outside_library_params()
// relies on the date being exactly eight characters.
std::string GatewayDouble::next_serial() {
    char text[16];
    std::snprintf(text, sizeof text, "%06ld", ++serial_ % 1000000);
    return local_date(0, "%Y%m%d") + text;
}

// The gates are encoded twice: each gateList becomes JSON text inside its group, then the whole
// array becomes text, so a client has to parse twice. This works on the resolved copy, leaving
// config_ in list form. The type checks are needed because the config command takes any value for
// gates.
std::string GatewayDouble::gate_type_map(const HttpCall& call) const {
    Json::Value groups = resolve(config_.gates, call);
    if (groups.isArray()) {
        for (Json::Value& group : groups) {
            if (group.isObject() && group["gateList"].isArray()) {
                group["gateList"] = write_json_ascii(group["gateList"]);
            }
        }
    }
    return write_json_ascii(groups);
}

// Builds the login reply and puts the keys it carries in issued. keys_ itself is not changed here;
// answer_with() does that once the reply proves to be a success.
Json::Value GatewayDouble::login_reply(const HttpCall& call, Keys* issued) {
    // Fixed keys are handed out again at each login, so a test can know them in advance; otherwise
    // each login draws new ones. For the PIN and secret keys 24 random bytes, the length of a
    // three-part triple DES key, become 32 Base64 characters.
    if (keys_.fixed) {
        *issued = keys_;
    } else {
        issued->mac_key = random_alnum(16);
        issued->pin_key = base64_encode(random_bytes(24));
        issued->secret_key = base64_encode(random_bytes(24));
        issued->token = random_alnum(32);
        issued->fixed = false;
    }
    Json::Value reply(Json::objectValue);
    reply["resultCode"] = "0000";
    reply["resultDesc"] = "签到成功";
    if (!config_.omit_login_sign_type) {
        reply["signType"] = config_.login_sign_type;
    }
    reply["token"] = issued->token;
    // Unless configured, the login expires at the coming midnight: tomorrow's date followed by
    // 000000.
    reply["invalidTime"] =
        config_.invalid_time.empty() ? local_date(1, "%Y%m%d") + "000000" : config_.invalid_time;
    reply["mbrHasOpen"] = config_.mbr_has_open;
    reply["gateTypeMap"] = gate_type_map(call);
    const std::pair<const char*, const std::string*> keys[] = {
        {"macKey", &issued->mac_key}, {"pinKey", &issued->pin_key},
        {"secretKey", &issued->secret_key}};
    for (const auto& key : keys) {
        std::string block;
        // Only a login signType of "YES" that is really sent has the keys encrypted with the
        // merchant's public key and put in Base64. If signType is left out, the keys go in plain
        // form whatever login_sign_type holds.
        if (config_.login_sign_type == "YES" && !config_.omit_login_sign_type) {
            if (!rsa_raw_encrypt_text(merchant_public_.get(), *key.second, &block)) {
                // This result code is not "0000", so answer_with() does not put the keys into
                // force, and the client and the double both keep the old ones.
                reply["resultCode"] = "9003";
                reply["resultDesc"] = "密钥加密失败";
                return reply;
            }
            reply[key.first] = base64_encode(block);
        } else {
            reply[key.first] = *key.second;
        }
    }
    return reply;
}

// Adds the payment result to the reply. builtin_reply() must have stored the order first, because
// its ordSeq is read from orders_ and a lookup there would otherwise create an empty order.
void GatewayDouble::pay_reply(const Json::Value& request, Json::Value* reply) {
    std::string today = local_date(0, "%Y%m%d");
    echo(request, reply, {"merId", "merDepId", "merTermId", "merOrdDate", "merOrdId", "ordAmt",
                          "addiInfo", "userId"});
    (*reply)["payResultCode"] = "00";
    (*reply)["payResultDesc"] = "支付成功";
    (*reply)["ordSeq"] = orders_[text_of(request, "merOrdId")]["ordSeq"];
    (*reply)["ordDate"] = today;
    (*reply)["chnlSeq"] = next_serial();
    (*reply)["chnlDate"] = today;
    (*reply)["ordStat"] = "00";
    (*reply)["payDate"] = today;
    (*reply)["paySeq"] = next_serial();
    for (const char* offer : {"mbrHasOpen", "addBonus", "bonus", "invoiceHasOpen", "invoiceAmt"}) {
        (*reply)[offer] = "0";
    }
    // This comes after paySeq and payDate are set, as the params are built from them. For other
    // gates the text is empty and the member is left out.
    std::string params = outside_library_params(request, *reply);
    if (!params.empty()) {
        (*reply)["params"] = params;
    }
}

// The state of an order the server was paid for, else of an unknown paid order.
void GatewayDouble::query_reply(const Json::Value& request, Json::Value* reply) {
    std::string today = local_date(0, "%Y%m%d");
    echo(request, reply, {"merId", "merDepId", "merTermId", "merOrdDate", "merOrdId"});
    auto known = orders_.find(text_of(request, "merOrdId"));
    // An order that is not stored gets the amount "0" and a fresh serial, which differs at each
    // query. A stored one repeats the amount and ordSeq from when it was created.
    std::string amount = known != orders_.end() ? known->second["ordAmt"].asString() : "0";
    (*reply)["ordStat"] = "00";
    (*reply)["ordSeq"] =
        known != orders_.end() ? known->second["ordSeq"].asString() : next_serial();
    (*reply)["ordDate"] = today;
    (*reply)["ordAmt"] = amount;
    Json::Value channel(Json::objectValue);
    channel["chnlSeq"] = next_serial();
    channel["payResultDesc"] = "支付成功";
    channel["payStat"] = "00";
    channel["payAmt"] = amount;
    channel["chnlId"] = "01";
    channel["paySeq"] = next_serial();
    channel["payDate"] = today;
    channel["chnlDate"] = today;
    Json::Value channels(Json::arrayValue);
    // The channel list is sent as JSON text inside a string member, not as a nested array.
    channels.append(channel);
    (*reply)["chnlInfoList"] = write_json_ascii(channels);
    for (const char* offer : {"mbrHasOpen", "addBonus", "bonus", "invoiceHasOpen", "invoiceAmt"}) {
        (*reply)[offer] = "0";
    }
}

// Builds the reply that is sent when nothing replaces it, from the request's string members. It
// also changes state: serials advance and orders are stored, so it runs at most once per request.
Json::Value GatewayDouble::builtin_reply(const Operation& op, const HttpCall& call,
                                         const Json::Value& request, Keys* issued) {
    const std::string name = op.name;
    if (op.rsa) {
        return login_reply(call, issued);
    }
    Json::Value reply = success();
    std::string today = local_date(0, "%Y%m%d");
    std::string ord_id = text_of(request, "merOrdId");
    // The three operations that create an order store it before any reply is built, since
    // pay_reply() reads it back and trans_query later looks it up by merOrdId. Using a merOrdId
    // again overwrites the order and gives it a new ordSeq.
    if (name == "pay" || name == "bankcard_create_order" || name == "pay_onsite") {
        Json::Value order(Json::objectValue);
        order["ordAmt"] = text_of(request, "ordAmt");
        order["ordSeq"] = next_serial();
        order["ordDate"] = today;
        // At 5000 orders the whole map is emptied before the next is added, which keeps a long run
        // within bounds. Queries for the dropped orders are then answered as for unknown ones.
        if (orders_.size() >= kMaxRecords) {
            orders_.clear();
        }
        orders_[ord_id] = order;
    }
    if (name == "pay") {
        pay_reply(request, &reply);
    } else if (name == "trans_query") {
        query_reply(request, &reply);
    } else if (name == "pay_onsite" || name == "bankcard_create_order") {
        reply["ordStat"] = "01";
    } else if (name == "trans_revoke") {
        echo(request, &reply, {"merId", "merDepId", "merTermId", "merOrdDate", "merOrdId",
                               "ordDate", "ordSeq"});
        reply["ordStat"] = "00";
    } else if (name == "trans_refund") {
        echo(request, &reply, {"merId", "merDepId", "merTermId", "refundMerOrdId",
                               "refundMerOrdDate", "refundAmt"});
        reply["refundOrdSeq"] = next_serial();
        reply["refundOrdDate"] = today;
        reply["refundOrdStat"] = "00";
    } else if (name == "trans_invoice_check") {
        reply["ordId"] = ord_id;
        reply["reqFlag"] = "1";
    } else if (name == "trans_invoice_apply") {
        reply["returnInfo"] = "发票申请已受理";
    } else if (name == "bonus_check") {
        reply["ordId"] = ord_id;
        reply["ordDate"] = today;
        reply["ordSeq"] = next_serial();
        reply["bonusFlag"] = "1";
    } else if (name == "trans_get_membership") {
        reply["memberInfo"] = "会员：张三 积分：100";
        reply["userId"] = "U0001";
        reply["memberRealName"] = "张三";
    } else if (name == "wanda_check_cert") {
        reply["isShangbaoNo"] = "1";
        reply["shangbaoNo"] = "SB" + next_serial();
    } else if (name == "bankcard_get_term_list") {
        Json::Value terms(Json::arrayValue);
        for (int i = 1; i <= 2; ++i) {
            Json::Value term(Json::objectValue);
            term["pushUserId"] = "pos000" + std::to_string(i);
            term["mobile"] = "1380000000" + std::to_string(i);
            terms.append(term);
        }
        reply["termList"] = write_json_ascii(terms);
    }
    // else: order_bonus, trans_check_smscode_membership and trans_notify answer the result alone
    return reply;
}

// ---- control --------------------------------------------------------------------------------

HttpAnswer GatewayDouble::handle_control(const HttpCall& call, const std::string& command) {
    // body stays an empty object unless a POST brings one, so the commands can look up members
    // without checking for it. The body is parsed before the command is chosen, so even ping
    // refuses a malformed one.
    Json::Value body(Json::objectValue);
    if (call.method == "POST" && !call.body.empty()) {
        std::string error;
        if (!parse_json(call.body, true, &body, &error) || !body.isObject()) {
            return control_error("the control body is not a JSON object: " + error);
        }
    }
    if (command == "ping") {
        return control_ok();
    }
    if (command == "reply") {
        return control_reply(body);
    }
    // Only queued replies are dropped, for one path or, without a path, for all of them. Stored
    // defaults stay; control_reply() erases those.
    if (command == "clear_replies") {
        if (body["path"].isString()) {
            queues_.erase(body["path"].asString());
        } else {
            queues_.clear();
        }
        return control_ok();
    }
    if (command == "pending") {
        Json::Value out(Json::objectValue);
        out["pending"] = Json::Value(Json::objectValue);
        Json::Int64 total = 0;
        for (const auto& queue : queues_) {
            out["pending"][queue.first] = static_cast<Json::Int64>(queue.second.size());
            total += static_cast<Json::Int64>(queue.second.size());
        }
        out["total"] = total;
        return json_answer(200, out);
    }
    // Reading the records does not remove them, so the same ones come back until clear_requests, a
    // reset or the size limit drops them. clear_requests leaves the sequence numbers running,
    // while a reset starts them at 1 again.
    if (command == "requests") {
        Json::Value out(Json::objectValue);
        out["requests"] = Json::Value(Json::arrayValue);
        for (const Json::Value& record : records_) {
            out["requests"].append(record);
        }
        return json_answer(200, out);
    }
    if (command == "clear_requests") {
        records_.clear();
        return control_ok();
    }
    if (command == "keys") {
        return control_keys(call, body);
    }
    if (command == "config") {
        return control_config(body);
    }
    if (command == "logo_fault") {
        return control_logo_fault(body);
    }
    if (command == "reset") {
        reset_locked();
        return control_ok();
    }
    if (command == "shutdown") {
        // The flag is set directly because handle() already holds the mutex; request_stop() would
        // try to lock it a second time and hang.
        stop_ = true;
        wake_.notify_all();
        return control_ok();
    }
    return control_error("unknown control command " + command);
}

// Queues replies for an operation or sets its default. A path takes precedence over an operation
// name, and one that matches no operation is refused, as its replies could not be used.
HttpAnswer GatewayDouble::control_reply(const Json::Value& body) {
    std::string path;
    if (body["path"].isString()) {
        path = body["path"].asString();
    } else if (body["operation"].isString()) {
        const Operation* op = find_operation_by_name(body["operation"].asString());
        path = op != nullptr ? op->path : "";
    }
    if (find_operation_by_path(path) == nullptr) {
        return control_error("no operation has the path or name given");
    }
    std::string mode = body["mode"].isString() ? body["mode"].asString() : "push";
    std::vector<ScriptedReply> entries;
    Json::Value specs(Json::arrayValue);
    // An array in "replies" takes precedence over a single "reply". Giving neither leaves the list
    // empty, which adds nothing in push mode and is refused in default mode.
    if (body.isMember("replies") && body["replies"].isArray()) {
        specs = body["replies"];
    } else if (body.isMember("reply")) {
        specs.append(body["reply"]);
    }
    // A null reply in default mode erases the stored default. It is handled before parsing, which
    // refuses anything but an object.
    if (mode == "default" && specs.size() == 1 && specs[0].isNull()) {
        defaults_.erase(path);
        return control_ok();
    }
    // The specs are parsed in full before any is stored, so one bad reply among several leaves the
    // queue as it was.
    for (const Json::Value& spec : specs) {
        ScriptedReply entry;
        std::string error;
        if (!entry.parse(spec, &error)) {
            return control_error(error);
        }
        entries.push_back(entry);
    }
    if (mode == "default") {
        if (entries.size() != 1) {
            return control_error("a default takes exactly one reply");
        }
        defaults_[path] = entries[0];
    } else if (mode == "push") {
        for (const ScriptedReply& entry : entries) {
            queues_[path].push_back(entry);
        }
    } else {
        return control_error("mode must be push or default");
    }
    return control_ok();
}

// A GET only reads the keys; a POST sets those it names first. Both answer with the keys now in
// force, which is how a test learns what the last login issued.
HttpAnswer GatewayDouble::control_keys(const HttpCall& call, const Json::Value& body) {
    if (call.method == "POST") {
        const std::pair<const char*, std::string*> fields[] = {
            {"mac_key", &keys_.mac_key}, {"pin_key", &keys_.pin_key},
            {"secret_key", &keys_.secret_key}, {"token", &keys_.token}};
        for (const auto& field : fields) {
            if (body.isMember(field.first)) {
                if (!body[field.first].isString()) {
                    return control_error(std::string(field.first) + " must be a string");
                }
                *field.second = body[field.first].asString();
            }
        }
        // Setting keys fixes them unless the body says otherwise, so the next login hands out the
        // same ones. With "fixed": false they hold only until the next successful built-in login
        // draws new ones.
        keys_.fixed = body["fixed"].isBool() ? body["fixed"].asBool() : true;
    }
    Json::Value out(Json::objectValue);
    out["mac_key"] = keys_.mac_key;
    out["pin_key"] = keys_.pin_key;
    out["secret_key"] = keys_.secret_key;
    out["token"] = keys_.token;
    out["fixed"] = keys_.fixed;
    return json_answer(200, out);
}

HttpAnswer GatewayDouble::control_config(const Json::Value& body) {
    // Settings are changed in a copy that is stored at the end, so a refused member leaves config_
    // as it was.
    Config next = config_;
    for (const std::string& name : body.getMemberNames()) {
        const Json::Value& value = body[name];
        if (name == "login_sign_type") {
            // Null means that login replies carry no signType member at all, which differs from
            // sending an empty string.
            next.omit_login_sign_type = value.isNull();
            if (!value.isNull() && !value.isString()) {
                return control_error("login_sign_type must be a string or null");
            }
            next.login_sign_type = value.isString() ? value.asString() : "";
        } else if (name == "invalid_time" || name == "mbr_has_open") {
            if (!value.isString()) {
                return control_error(name + " must be a string");
            }
            (name == "invalid_time" ? next.invalid_time : next.mbr_has_open) = value.asString();
        } else if (name == "gates") {
            // Any JSON value is taken here, so a test can have the login reply carry a gate map of
            // the wrong shape.
            next.gates = value;
        } else if (name == "reject_unverified") {
            if (!value.isBool()) {
                return control_error("reject_unverified must be true or false");
            }
            next.reject_unverified = value.asBool();
        } else if (name == "merchant_public_key_pem" || name == "merchant_public_key_file") {
            std::string error;
            PkeyPtr key = !value.isString() ? nullptr
                          : name == "merchant_public_key_pem"
                              ? load_public_key_pem(value.asString(), &error)
                              : load_public_key_file(value.asString(), &error);
            if (!key) {
                return control_error(name + ": " + error);
            }
            merchant_public_ = std::move(key);
        } else if (name == "server_private_key_pem" || name == "server_private_key_file") {
            std::string error;
            PkeyPtr key = !value.isString() ? nullptr
                          : name == "server_private_key_pem"
                              ? load_private_key_pem(value.asString(), &error)
                              : load_private_key_file(value.asString(), &error);
            if (!key) {
                return control_error(name + ": " + error);
            }
            server_private_ = std::move(key);
        } else {
            return control_error("unknown config member " + name);
        }
    }
    config_ = next;
    return control_ok();
}

// Stores the fault for one logo name, or for "*" to cover logos without an entry of their own,
// replacing an earlier one and its remaining count.
HttpAnswer GatewayDouble::control_logo_fault(const Json::Value& body) {
    static const std::set<std::string> kModes = {"ok",    "404",   "500",   "cut",
                                                   "empty", "delay", "large", "redirect"};
    if (!body["name"].isString() || !body["fault"].isString() ||
        kModes.count(body["fault"].asString()) == 0) {
        return control_error("logo_fault needs a name and a fault of ok, 404, 500, cut, empty, "
                             "delay, large, redirect");
    }
    if (body["fault"].asString() == "redirect" && !body["location"].isString()) {
        return control_error("a redirect needs a location");
    }
    LogoFault fault;
    fault.mode = body["fault"].asString();
    // A count that is missing, not an integer or out of range becomes -1, which keeps the fault
    // for good, and a delay of that kind becomes 0; neither is refused. Both ranges fit an int, so
    // asInt() cannot overflow.
    fault.remaining = int_in(body["times"], -1, 1000000) ? body["times"].asInt() : -1;
    fault.delay_ms = int_in(body["delay_ms"], 0, kMaxDelayMs) ? body["delay_ms"].asInt() : 0;
    fault.location = body["location"].isString() ? body["location"].asString() : "";
    logo_faults_[body["name"].asString()] = fault;
    return control_ok();
}

}  // namespace fakegw
