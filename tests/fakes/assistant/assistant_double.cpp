/*
 * Answers the HTTP calls of the log-in service and records them, control commands excepted, so
 * that tests can read back what a client sent. A test scripts replies, defaults and the merchant
 * key through /__control/ commands. handle() then routes by path and method: operations and the
 * signed form are checked first, and an operation that passes gets the next queued reply, else its
 * default, else the built-in one. Scripts, records and counters are shared between calls under one
 * mutex, which each route takes itself; the helpers that check and build replies expect it to be
 * held already.
 */
#include "tests/fakes/assistant/assistant_double.h"

#include <set>
#include <sstream>

#include "tests/fakes/assistant/qr_picture.h"
#include "tests/fakes/gateway/crypto_util.h"
#include "tests/fakes/gateway/json_bytes.h"

namespace fakeassist {
namespace {

// The members each operation signs; "signContent" comes besides.
const std::map<std::string, std::set<std::string>>& operations() {
    // The keys are both the paths handle() takes as operations and the names control() accepts;
    // the values are the exact member sets check() demands. An operation added here also needs its
    // branch in default_reply(), which otherwise answers it with the 9999 refusal.
    static const std::map<std::string, std::set<std::string>> table{
        {"getBarcodeUrl4spos", {"rand", "timestamp"}},
        {"getLoginInfo4spos", {"code"}},
        {"loginByAcc", {"pwd", "userId", "userType"}},
    };
    return table;
}

// The request headers a conforming client sends, in this order, besides its own.
const std::vector<std::pair<std::string, std::string>>& expected_headers() {
    // Names stand in lower case because check_headers() compares them with the lowered names from
    // head_headers().
    static const std::vector<std::pair<std::string, std::string>> list{
        {"accept", "*,*/*"},
        {"accept-language", "zh-cn"},
        {"content-type", "application/x-www-form-urlencoded"},
        {"accept-encoding", "gzip, deflate"},
    };
    return list;
}

// Folds only A to Z, so other bytes pass unchanged whatever the locale.
std::string lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// The head's header lines in the order sent, names in lower case.
std::vector<std::pair<std::string, std::string>> head_headers(const std::string& raw) {
    std::vector<std::pair<std::string, std::string>> headers;
    std::istringstream lines(raw);
    std::string line;
    std::getline(lines, line);  // the request line
    while (std::getline(lines, line)) {
        // getline cuts at the line feed and leaves the carriage return. Unless it is dropped, the
        // blank line that ends the head does not look empty and the body is read as headers.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty()) {
            break;
        }
        size_t colon = line.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        // Skips the blanks after the colon. A header without a value gives npos, which must not
        // reach substr, as that would throw.
        size_t value = line.find_first_not_of(" \t", colon + 1);
        headers.emplace_back(lower(line.substr(0, colon)),
                             value == std::string::npos ? "" : line.substr(value));
    }
    return headers;
}

// Returns an empty text when the headers conform, otherwise the reason. next advances only on a
// match, so other headers may stand in between but the order must hold. Sent as accept-language,
// accept, content-type, accept-encoding, the first is passed over, accept moves next to 1, and the
// result names accept-language as missing or out of order.
std::string check_headers(const std::vector<std::pair<std::string, std::string>>& headers) {
    std::string agent;
    size_t next = 0;
    for (const auto& header : headers) {
        if (header.first == "user-agent") {
            agent = header.second;
        }
        if (next < expected_headers().size() && header.first == expected_headers()[next].first) {
            if (header.second != expected_headers()[next].second) {
                return "header " + header.first + ": " + header.second;
            }
            ++next;
        }
    }
    // A request without a user-agent header fails here too, with an empty name in the message.
    if (agent != "client") {
        return "user agent \"" + agent + "\"";
    }
    if (next != expected_headers().size()) {
        return "header " + expected_headers()[next].first + " missing or out of order";
    }
    return "";
}

std::string replace_base(std::string text, const std::string& base) {
    const std::string marker = "{base}";
    // The search resumes behind the inserted text, so a base containing the marker could not make
    // the loop endless.
    for (size_t at = text.find(marker); at != std::string::npos;
         at = text.find(marker, at + base.size())) {
        text.replace(at, marker.size(), base);
    }
    return text;
}

// Copies objects recursively and replaces in string values only. Arrays come back as they are, so
// a marker inside one stays, and member names are not touched.
Json::Value replace_base_in(const Json::Value& value, const std::string& base) {
    if (value.isString()) {
        return Json::Value(replace_base(value.asString(), base));
    }
    if (value.isObject()) {
        Json::Value out(Json::objectValue);
        for (const std::string& name : value.getMemberNames()) {
            out[name] = replace_base_in(value[name], base);
        }
        return out;
    }
    return value;
}

// The members of the function-page form besides "signContent".
const std::set<std::string>& form_members() {
    static const std::set<std::string> names{"funcCode", "merDepId", "merId",
                                             "rand",     "timestamp", "version"};
    return names;
}

// Gives -1 for a character that is no hex digit, which form_decode() takes as a bad escape.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// application/x-www-form-urlencoded: "+" is a blank, %XX a byte; false on a bad escape.
bool form_decode(const std::string& text, std::string* out) {
    out->clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            *out += ' ';
        } else if (text[i] == '%') {
            // Both digits must lie inside the text: for "%4" i + 2 is 2 and so is the size, hence
            // false. "%4A" gives 4 * 16 + 10 = 74, the letter J.
            if (i + 2 >= text.size() || hex_value(text[i + 1]) < 0 ||
                hex_value(text[i + 2]) < 0) {
                return false;
            }
            *out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
        } else {
            *out += text[i];
        }
    }
    return true;
}

std::string html_page(const std::string& title, const std::string& body) {
    return "<html><head><meta charset=\"utf-8\"><title>" + title + "</title></head><body>" +
           body + "</body></html>";
}

HttpAnswer json_answer(const Json::Value& value, int status = 200) {
    HttpAnswer answer;
    answer.status = status;
    answer.body = fakegw::write_json(value);
    return answer;
}

// Mistakes in a control command come back as status 400, whereas a refused operation is a 200 with
// a resultCode.
HttpAnswer control_error(const std::string& why) {
    Json::Value error(Json::objectValue);
    error["error"] = why;
    return json_answer(error, 400);
}

}  // namespace

AssistantDouble::AssistantDouble(std::string client_key) : client_key_(std::move(client_key)) {}

bool AssistantDouble::stop_requested() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return stop_;
}

// Prefixes are tried first, then exact paths together with the method, so a GET of an operation
// ends in the 404 below. The lock must not be held while dispatching: each route locks mutex_
// itself, and a std::mutex is not recursive.
HttpAnswer AssistantDouble::handle(const HttpCall& call) {
    const std::string control_prefix = "/__control/";
    if (call.path.compare(0, control_prefix.size(), control_prefix) == 0) {
        return control(call.path.substr(control_prefix.size()), call);
    }
    if (call.path.compare(0, 4, "/qr/") == 0) {
        return qr(call);
    }
    if ((call.path == "/queryFuncInfo" && call.method == "POST") ||
        (call.path == "/help" && call.method == "GET")) {
        return page(call.path.substr(1), call);
    }
    std::string name = call.path.substr(1);
    if (call.method == "POST" && operations().count(name) != 0) {
        return operation(name, call);
    }
    // The stray call is recorded as well, so a test can see a wrong path or method.
    std::lock_guard<std::mutex> lock(mutex_);
    Json::Value record(Json::objectValue);
    record["seq"] = static_cast<Json::Int64>(++seq_);
    record["kind"] = "unknown";
    record["method"] = call.method;
    record["target"] = call.target;
    records_.append(record);
    HttpAnswer answer;
    answer.status = 404;
    answer.body = "not found";
    answer.content_type = "text/plain";
    return answer;
}

HttpAnswer AssistantDouble::control(const std::string& command, const HttpCall& call) {
    Json::Value body(Json::objectValue);
    std::string error;
    // An empty body stands for an empty object, so ping, requests, clear and shutdown need none.
    if (!call.body.empty() && !fakegw::parse_json(call.body, true, &body, &error)) {
        return control_error("control body: " + error);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    Json::Value ok(Json::objectValue);
    ok["ok"] = true;
    if (command == "ping") {
        return json_answer(ok);
    }
    if (command == "requests") {
        Json::Value out(Json::objectValue);
        out["requests"] = records_;
        return json_answer(out);
    }
    if (command == "clear") {
        // seq_, codes_ and the merchant key are left alone, so sequence numbers keep rising after
        // a clear.
        scripts_.clear();
        defaults_.clear();
        records_ = Json::Value(Json::arrayValue);
        return json_answer(ok);
    }
    if (command == "shutdown") {
        stop_ = true;
        return json_answer(ok);
    }
    if (command == "merchant_key") {
        if (!body["pem"].isString()) {
            return control_error("merchant_key needs \"pem\"");
        }
        merchant_public_key_ = body["pem"].asString();
        return json_answer(ok);
    }
    // The commands from here on act on one operation, and its name is checked before the command.
    // An unknown command without a valid operation is therefore reported as an unknown operation.
    std::string name = body.isObject() && body["operation"].isString()
                           ? body["operation"].asString()
                           : std::string();
    if (operations().count(name) == 0) {
        return control_error("unknown operation \"" + name + "\"");
    }
    if (command == "push") {
        if (!body["replies"].isArray()) {
            return control_error("push needs \"replies\": [spec, ...]");
        }
        for (const Json::Value& spec : body["replies"]) {
            // Specs are stored unchecked behind those still waiting, so two pushes are played in
            // the order sent.
            scripts_[name].push_back(spec);
        }
        return json_answer(ok);
    }
    if (command == "default") {
        // A null or absent "reply" removes the default, and the operation falls back to its
        // built-in answer.
        if (body["reply"].isNull()) {
            defaults_.erase(name);
        } else {
            defaults_[name] = body["reply"];
        }
        return json_answer(ok);
    }
    return control_error("unknown command \"" + command + "\"");
}

// Fills the record while it verifies, so a refused request still shows what was understood up to
// that point. The first failed test gives the reason: members, then headers, layout and signature.
// The caller holds mutex_ and passes a name that is in operations(), as at() throws for others.
bool AssistantDouble::check(const std::string& name, const HttpCall& call, Json::Value& record) {
    auto fail = [&record](const std::string& why) {
        record["verified"] = false;
        record["verify_error"] = why;
        return false;
    };
    // Stored before the body is parsed, so they are there even when it is no JSON. Pairs in an
    // array keep the order and repeated names, which an object would lose.
    Json::Value headers(Json::arrayValue);
    std::vector<std::pair<std::string, std::string>> head = head_headers(call.raw_request);
    for (const auto& header : head) {
        Json::Value pair(Json::arrayValue);
        pair.append(header.first);
        pair.append(header.second);
        headers.append(pair);
    }
    record["headers"] = headers;
    Json::Value object;
    std::string error;
    if (!fakegw::parse_json(call.body, true, &object, &error) || !object.isObject()) {
        return fail("body is no JSON object: " + error);
    }
    Json::Value members(Json::objectValue);
    fakegw::Pairs pairs;
    std::string sign;
    bool sign_is_string = false;
    for (const std::string& member : object.getMemberNames()) {
        if (!object[member].isString()) {
            return fail("member " + member + " is no string");
        }
        members[member] = object[member].asString();
        if (member == "signContent") {
            sign = object[member].asString();
            sign_is_string = true;
        } else {
            // signContent stays out of the pairs because it is not part of the text it signs.
            pairs.emplace_back(member, object[member].asString());
        }
    }
    record["members"] = members;
    std::set<std::string> expected = operations().at(name);
    std::set<std::string> got;
    for (const auto& pair : pairs) {
        got.insert(pair.first);
    }
    // Comparing whole sets refuses a missing member as well as an extra one.
    if (got != expected) {
        return fail("members differ from the operation's");
    }
    std::string sign_string = fakegw::sign_string(pairs);
    // Recorded before the remaining checks, so a test can compare it with the client's own string
    // when the signature fails. For rand 7 and timestamp 9 the protocol gives
    // "rand=7&timestamp=9".
    record["sign_string"] = sign_string;
    std::string why = check_headers(head);
    if (!why.empty()) {
        return fail(why);
    }
    // Needs the raw body beside the parsed object, since parsing drops the layout.
    if (!fakegw::styled_layout_ok(call.body, object, &why)) {
        return fail("layout: " + why);
    }
    if (!sign_is_string) {
        return fail("no signContent");
    }
    if (sign != fakegw::mac_of(sign_string, client_key_)) {
        return fail("signContent does not match");
    }
    record["verified"] = true;
    record["verify_error"] = "";
    return true;
}

// Holds mutex_ throughout, so records stand in the order of seq and a queued reply goes to one
// request only. delay_ms is merely passed back in the answer; nothing waits under the lock here.
HttpAnswer AssistantDouble::operation(const std::string& name, const HttpCall& call) {
    std::lock_guard<std::mutex> lock(mutex_);
    Json::Value record(Json::objectValue);
    record["seq"] = static_cast<Json::Int64>(++seq_);
    record["kind"] = "operation";
    record["operation"] = name;
    record["method"] = call.method;
    record["target"] = call.target;
    record["body"] = call.body;
    // A refused request takes nothing from the queue, so the scripted reply is kept for the next
    // one that passes. Its record gets no reply_body.
    if (!check(name, call, record)) {
        record["served"] = "rejected";
        records_.append(record);
        Json::Value refusal(Json::objectValue);
        refusal["resultCode"] = "9001";
        refusal["resultDesc"] = "请求校验失败: " + record["verify_error"].asString();
        return json_answer(refusal);
    }
    // An empty spec changes nothing in reply_from(), which makes the built-in reply.
    Json::Value spec(Json::objectValue);
    auto& queue = scripts_[name];
    if (!queue.empty()) {
        spec = queue.front();
        queue.pop_front();
        record["served"] = "script";
    } else if (defaults_.count(name) != 0) {
        spec = defaults_[name];
        record["served"] = "default";
    } else {
        record["served"] = "builtin";
    }
    HttpAnswer answer = reply_from(name, spec, call);
    record["reply_body"] = answer.body;
    records_.append(record);
    return answer;
}

// The marker {base} is left for reply_from() to fill in. The first QR code is QR1 with the address
// {base}/qr/QR1.jpg, which leads back to qr().
Json::Value AssistantDouble::default_reply(const std::string& name) {
    Json::Value reply(Json::objectValue);
    reply["resultCode"] = "0000";
    reply["resultDesc"] = "成功";
    if (name == "getBarcodeUrl4spos") {
        std::string code = "QR" + std::to_string(++codes_);
        reply["code"] = code;
        reply["barcodeUrl"] = "{base}/qr/" + code + ".jpg";
    } else if (name == "getLoginInfo4spos") {
        reply["loginStat"] = "0";
    } else {
        // What is left is loginByAcc, which is refused unless scripted: a test of a successful
        // log-in has to supply the answer.
        reply["resultCode"] = "9999";
        reply["resultDesc"] = "账号或密码错误";
    }
    return reply;
}

HttpAnswer AssistantDouble::reply_from(const std::string& name, const Json::Value& spec,
                                       const HttpCall& call) {
    HttpAnswer answer;
    if (spec.isMember("status") && spec["status"].isInt()) {
        answer.status = spec["status"].asInt();
    }
    if (spec.isMember("delay_ms") && spec["delay_ms"].isInt()) {
        answer.delay_ms = spec["delay_ms"].asInt();
    }
    // Returns before replace, remove and members are looked at; a status or delay set above still
    // holds.
    if (spec.isMember("raw") && spec["raw"].isString()) {
        answer.body = replace_base(spec["raw"].asString(), call.base_url);
        return answer;
    }
    // default_reply() runs only when its object is wanted, because it uses up a code number, even
    // if "code" is overridden below.
    Json::Value reply = spec.get("replace", false).asBool() ? Json::Value(Json::objectValue)
                                                            : default_reply(name);
    if (spec.isMember("remove") && spec["remove"].isArray()) {
        for (const Json::Value& member : spec["remove"]) {
            reply.removeMember(member.asString());
        }
    }
    // Applied after the removals, so a member named in both ends up in the reply.
    if (spec.isMember("members") && spec["members"].isObject()) {
        for (const std::string& member : spec["members"].getMemberNames()) {
            reply[member] = spec["members"][member];
        }
    }
    answer.body = fakegw::write_json(replace_base_in(reply, call.base_url));
    return answer;
}

HttpAnswer AssistantDouble::qr(const HttpCall& call) {
    std::string name = call.path.substr(4);
    {
        // The lock covers only the record; the pictures are made without it and do not hold up
        // other calls.
        std::lock_guard<std::mutex> lock(mutex_);
        Json::Value record(Json::objectValue);
        record["seq"] = static_cast<Json::Int64>(++seq_);
        record["kind"] = "qr";
        record["method"] = call.method;
        record["target"] = call.target;
        records_.append(record);
    }
    HttpAnswer answer;
    answer.content_type = "image/bmp";
    // The beginning of the name picks the case, so missing1.jpg gives 404. The comparison is
    // case-sensitive: QR1.jpg reaches the last branch and goes out as image/bmp in spite of its
    // ending.
    if (name.compare(0, 7, "missing") == 0) {
        answer.status = 404;
        answer.body = "no such picture";
        answer.content_type = "text/plain";
    } else if (name.compare(0, 6, "broken") == 0) {
        answer.body = "these bytes are no picture";
    } else if (name.compare(0, 5, "large") == 0) {
        answer.body = qr_picture(name);
        // The body becomes 3145728 bytes in total; a shorter picture stays whole at the front and
        // zeros follow it.
        answer.body.resize(3u << 20, '\0');  // past any sensible size cap of a QR picture
    } else if (name.compare(0, 4, "jpeg") == 0) {
        answer.body = qr_picture_jpeg(name);
        answer.content_type = "image/jpeg";
    } else if (name.compare(0, 3, "png") == 0) {
        answer.body = qr_picture_png(name);
        answer.content_type = "image/png";
    } else {
        answer.body = qr_picture(name);
    }
    return answer;
}

// Does for the browser's form what check() does for operations, but verifies an RSA signature with
// the merchant's public key instead of using the client key. The caller holds mutex_.
bool AssistantDouble::check_form(const HttpCall& call, Json::Value& record) {
    auto fail = [&record](const std::string& why) {
        record["verified"] = false;
        record["verify_error"] = why;
        return false;
    };
    Json::Value members(Json::objectValue);
    fakegw::Pairs pairs;
    std::string sign;
    bool has_sign = false;
    std::istringstream fields(call.body);
    std::string field;
    // Split before decoding, so a %26 stays part of its value. An empty piece, as in "a=1&&b=2",
    // has no "=" and is refused; a single trailing "&" adds no piece.
    while (std::getline(fields, field, '&')) {
        size_t equals = field.find('=');
        std::string name;
        std::string value;
        if (equals == std::string::npos || !form_decode(field.substr(0, equals), &name) ||
            !form_decode(field.substr(equals + 1), &value)) {
            record["members"] = members;
            return fail("form field \"" + field + "\" does not decode");
        }
        // Caught here because the set of names compared below would hide a repeated field.
        if (members.isMember(name)) {
            record["members"] = members;
            return fail("field " + name + " twice");
        }
        members[name] = value;
        if (name == "signContent") {
            sign = value;
            has_sign = true;
        } else {
            pairs.emplace_back(name, value);
        }
    }
    record["members"] = members;
    std::set<std::string> got;
    for (const auto& pair : pairs) {
        got.insert(pair.first);
    }
    if (got != form_members()) {
        return fail("fields differ from the form's");
    }
    std::string sign_string = fakegw::sign_string(pairs);
    record["sign_string"] = sign_string;
    if (!has_sign || sign.empty()) {
        return fail("no signContent");
    }
    std::string error;
    // The key is the one last given with the merchant_key command; if it does not load, the form
    // is refused.
    fakegw::PkeyPtr key = fakegw::load_public_key_pem(merchant_public_key_, &error);
    if (!key) {
        return fail("no merchant public key: " + error);
    }
    std::string signature;
    // A "+" of the Base64 text has to arrive as %2B, since form_decode() turns a bare one into a
    // blank.
    if (!fakegw::base64_decode(sign, &signature)) {
        return fail("signContent is no Base64");
    }
    if (!fakegw::rsa_sha1_verify(key.get(), sign_string, signature)) {
        return fail("signContent does not verify");
    }
    record["verified"] = true;
    record["verify_error"] = "";
    return true;
}

// Serves both browser pages under one lock and records the call whether or not it is accepted.
HttpAnswer AssistantDouble::page(const std::string& name, const HttpCall& call) {
    std::lock_guard<std::mutex> lock(mutex_);
    Json::Value record(Json::objectValue);
    record["seq"] = static_cast<Json::Int64>(++seq_);
    record["kind"] = "page";
    record["operation"] = name;
    record["method"] = call.method;
    record["target"] = call.target;
    record["body"] = call.body;
    Json::Value headers(Json::arrayValue);
    for (const auto& header : head_headers(call.raw_request)) {
        Json::Value pair(Json::arrayValue);
        pair.append(header.first);
        pair.append(header.second);
        headers.append(pair);
    }
    record["headers"] = headers;
    HttpAnswer answer;
    answer.content_type = "text/html;charset=UTF-8";
    // The help page carries no form, so it counts as verified without a check.
    if (name == "help") {
        record["verified"] = true;
        answer.body = html_page("help", "<h1>Help</h1>");
    } else if (check_form(call, record)) {
        // funcCode is present here, as check_form() accepts only the complete set of fields.
        answer.body = html_page("function " + record["members"]["funcCode"].asString(),
                                "<h1>OK</h1>");
    } else {
        // Unlike a refused operation, a refused form gets an HTTP error status, with the reason in
        // the page.
        answer.status = 403;
        answer.body = html_page("refused", "<h1>" + record["verify_error"].asString() + "</h1>");
    }
    // Must follow the branches above, each of which leaves "verified" set.
    record["served"] = record["verified"].asBool() ? "page" : "rejected";
    record["reply_body"] = answer.body;
    records_.append(record);
    return answer;
}

}  // namespace fakeassist
