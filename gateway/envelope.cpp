/*
 * Signs, sends, reads and checks the JSON messages exchanged with the gateway. envelope_exchange
 * runs the whole path: envelope_sign_mac adds signContent, envelope_post sends the request and
 * logs masked texts, envelope_parse puts the reply into ReplyLocals, and envelope_check compares
 * the server's MAC with one computed here. Members must be set and encrypted before signing, since
 * the MAC covers them. Both MACs are the Base64 MD5 of name=value pairs, joined by "&" in
 * ascending order of name, with the client's mac_key at the end.
 */
#include "gateway/envelope.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <utility>

#include <openssl/crypto.h>

#include "gateway/crypto.h"
#include "gateway/digest.h"
#include "gateway/gateway_client.h"
#include "gateway/http_client.h"
#include "gateway/json_text.h"
#include "gateway/logger.h"
#include "platform/platform.h"

namespace {

bool is_ascii(const std::string& text) {
    // The unsigned type matters: as a signed char, a byte of 0x80 or more would be negative and
    // pass the test.
    for (unsigned char c : text) {
        if (c >= 0x80) {
            return false;
        }
    }
    return true;
}

// Appends the pairs of an object's members in the library's order (ascending bytes of the
// names). Strings stand as held, null as nothing, booleans as "true"/"false"; false for a
// member of any other kind, which no object the system signs has.
bool append_sign_string(const Json::Value& object, std::string& out) {
    for (auto it = object.begin(); it != object.end(); ++it) {
        // The separator depends on out being empty at the start, which sign_string_of sees to. The
        // members b = null and a = "1" give "a=1&b=".
        if (!out.empty()) {
            out += '&';
        }
        // The length comes from the end pointer, so a zero byte inside a name is kept.
        const char* name_end = nullptr;
        const char* name = it.memberName(&name_end);
        out.append(name, static_cast<size_t>(name_end - name));
        out += '=';
        const Json::Value& value = *it;
        switch (value.type()) {
        case Json::stringValue: {
            const char* begin = nullptr;
            const char* end = nullptr;
            if (value.getString(&begin, &end)) {
                out.append(begin, static_cast<size_t>(end - begin));
            }
            break;
        }
        case Json::nullValue:
            break;
        case Json::booleanValue:
            out += value.asBool() ? "true" : "false";
            break;
        default:
            return false;
        }
    }
    return true;
}

// The sign string of an object the envelope built itself. Equal to sign_content_build of
// its styled text (the writer and the reader keep every byte), without writing and parsing.
bool sign_string_of(const Json::Value& object, std::string& out) {
    // JSON null signs as the empty text, while arrays and plain values are refused. After false,
    // out may hold the pairs written before the refused member.
    out.clear();
    if (object.isNull()) {
        return true;
    }
    return object.isObject() && append_sign_string(object, out);
}

// The check object as name/value pairs: the sign string comes straight from them, in the
// order jsoncpp keeps an object's members (ascending bytes of the names, a later member of
// the same name replacing an earlier one).
class CheckPairs {
public:
    // The binary search keeps pairs_ sorted at every insertion, so sign_string only has to join
    // them. The name is held as a pointer and not copied, so its text must outlive this object.
    void add(const char* name, std::string value) {
        const auto at =
            std::lower_bound(pairs_.begin(), pairs_.end(), name, [](const Pair& p, const char* n) {
                return std::strcmp(p.name, n) < 0;
            });
        if (at != pairs_.end() && std::strcmp(at->name, name) == 0) {
            at->value = std::move(value);
            return;
        }
        const bool mask = envelope_secret_member(name);
        masked_ = masked_ || mask;
        pairs_.insert(at, Pair{name, std::move(value), mask});
    }
    bool masked() const { return masked_; }
    // mask is false for the text that is hashed and true for the text that is logged; hashing the
    // masked form would give a different MAC.
    std::string sign_string(bool mask) const {
        std::string out;
        for (const Pair& p : pairs_) {
            if (!out.empty()) {
                out += '&';
            }
            out += p.name;
            out += '=';
            out += mask && p.mask ? envelope_mask_value(p.name, p.value) : p.value;
        }
        return out;
    }
    Json::Value object() const {
        Json::Value object(Json::objectValue);
        for (const Pair& p : pairs_) {
            object[p.name] = p.value;
        }
        return object;
    }

private:
    struct Pair {
        const char* name;
        std::string value;
        bool mask; // a secret member, masked in the logged sign string
    };
    std::vector<Pair> pairs_;
    bool masked_ = false;
};

// Stricter than append_sign_string, which accepts null and booleans: in a request, null marks a
// member whose encryption failed, and it must not be signed as an empty value.
bool all_members_are_strings(const Json::Value& object) {
    for (const Json::Value& value : object) {
        if (!value.isString()) {
            return false;
        }
    }
    return true;
}

void set_encrypted(Json::Value& request, const char* member, const std::string& text,
                   const std::string& key) {
    std::string cipher;
    if (des3_encrypt_base64(text, key, cipher)) {
        request[member] = cipher;
    } else {
        request[member] = Json::Value(); // null: envelope_sign_mac refuses the request
    }
}

} // namespace

// --- reply locals --------------------------------------------------------------------

std::string ReplyLocals::get(const char* name) const {
    // Values are held in UTF-8 and leave here in the local code page. A member that cannot be read
    // as a string gives the empty text, so callers cannot tell it from an empty one.
    std::string value;
    if (!json_string_member(reply_, name, value)) {
        return std::string();
    }
    if (is_ascii(value)) {
        return value; // the same in both code pages, nearly every member: no second copy
    }
    return platform::utf8_to_gbk_text(value);
}

// The form for MAC work: the converted text from get would hash differently as soon as a value
// holds a non-ASCII character.
std::string ReplyLocals::utf8(const char* name) const {
    return json_string_or_empty(reply_, name);
}

void ReplyLocals::set_json(Json::Value reply) {
    if (reply.isObject()) {
        // reply is this function's own copy, so swapping takes its contents without copying the
        // tree again. Either branch leaves reply_ an object, replacing the previous reply
        // entirely.
        reply_.swap(reply);
    } else {
        reply_ = Json::Value(Json::objectValue); // JSON null and the rest: no members
    }
}

// --- request -------------------------------------------------------------------------

void envelope_add_client_members(Json::Value& request, const GatewayClient& client,
                                 unsigned members) {
    // members is a set of bit flags: kToken | kSignType writes token and signType and leaves
    // versionId as it was.
    if (members & kToken) {
        request["token"] = client.token;
    }
    if (members & kVersionId) {
        request["versionId"] = client.config.version_id;
    }
    if (members & kSignType) {
        request["signType"] = client.config.sign_type;
    }
}

void envelope_set_password(Json::Value& request, const GatewayClient& client,
                           const std::string& password) {
    if (client.config.sign_type != "YES") {
        request["payPwd"] = password;
    } else if (password.empty()) {
        // Empty text would still be padded to one full block and sent as a cipher, so the member
        // is removed instead, along with any value set earlier.
        request.removeMember("payPwd");
    } else {
        set_encrypted(request, "payPwd", password, client.pin_key);
    }
}

// Encrypts with secret_key where the password uses pin_key. Empty text is not special here: 0
// bytes are padded to 8, which become 12 Base64 characters, so the member stays in the request.
void envelope_set_detail(Json::Value& request, const GatewayClient& client, const char* member,
                         const std::string& text) {
    if (client.config.sign_type != "YES") {
        request[member] = text;
    } else {
        set_encrypted(request, member, text, client.secret_key);
    }
}

bool envelope_sign_mac(const GatewayClient& client, Json::Value& request) {
    try {
        if (!request.isObject()) {
            return false;
        }
        // An earlier MAC must not become part of the text being signed; without this, signing a
        // request twice would give two different values.
        request.removeMember("signContent");
        std::string sign_string;
        if (!all_members_are_strings(request) || !sign_string_of(request, sign_string)) {
            return false;
        }
        // The key follows the last pair without a separator: for a = "1" and b = "2" the hashed
        // text is "a=1&b=2" and then the key.
        request["signContent"] = md5_base64(sign_string + client.mac_key);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// --- exchange ------------------------------------------------------------------------

int envelope_post(const GatewayClient& client, const OperationTexts& texts,
                  const Json::Value& request, std::string& reply_bytes) {
    reply_bytes.clear();
    try {
        const std::string body = json_styled_write(request);
        const std::string url = client.config.server_url + texts.path;
        HttpClient http("client", client.config.ca_file);
        // Only the log gets the masked form; body, written above, carries the real values.
        write_log(std::string(texts.send_label) + envelope_mask_written(request), kLogInfo);
        if (http.post_bytes(url, body, reply_bytes) != kHttpOk) {
            return 0;
        }
        // Masking works on the reply as received, and the result is converted for the log
        // afterwards; reply_bytes itself stays unchanged for parsing and the MAC check.
        write_log(std::string(texts.receive_label) +
                      platform::utf8_to_gbk_text(envelope_mask_text(reply_bytes)),
                  kLogInfo);
        return 1;
    } catch (const std::exception&) {
        reply_bytes.clear();
        return 0;
    }
}

int envelope_parse(const OperationTexts& texts, const std::string& reply_bytes,
                   ReplyLocals& reply) {
    Json::Value parsed;
    // JSON null passes and becomes a reply without members in set_json; arrays, numbers and
    // strings fail here, and reply keeps what it held.
    if (!json_parse(reply_bytes, parsed) || !(parsed.isObject() || parsed.isNull())) {
        write_log(texts.parse_failure, kLogError);
        return 0;
    }
    reply.set_json(std::move(parsed));
    return 1;
}

int envelope_check(const GatewayClient& client, const OperationTexts& texts,
                   const ReplyLocals& reply, const std::vector<CheckMember>& check_members) {
    // 1 also stands for "nothing to compare", when signing is off or resultCode is not "0000", so
    // callers still have to read resultCode to learn how the operation went.
    if (client.config.sign_type != "YES" || reply.utf8("resultCode") != "0000") {
        return 1;
    }
    try {
        // Over the UTF-8 values as received: the server's MAC is over those bytes.
        CheckPairs check;
        check.add("resultCode", reply.utf8("resultCode"));
        check.add("resultDesc", reply.utf8("resultDesc"));
        for (const CheckMember& member : check_members) {
            std::string value = reply.utf8(member.name);
            // An absent member reads as empty, so an optional one is left out of the sign string,
            // while one marked always stays in as "name=".
            if (member.always || !value.empty()) {
                check.add(member.name, std::move(value));
            }
        }
        const std::string sign_string = check.sign_string(false);

        // Each label in texts may be null, which skips its log line.
        if (texts.check_object_label) {
            const std::string styled = json_styled_write(envelope_mask_members(check.object()));
            write_log(platform::utf8_to_gbk_text(styled), texts.check_object_label);
        }
        const std::string logged =
            platform::utf8_to_gbk_text(check.masked() ? check.sign_string(true) : sign_string);
        if (texts.to_be_verify_label) {
            write_log(logged, texts.to_be_verify_label);
        }
        write_log(logged, kLogInfo);

        const std::string local =
            md5_base64(sign_string + platform::gbk_to_utf8_text(client.mac_key));
        if (texts.local_mac_label) {
            write_log(local, texts.local_mac_label);
        }
        const std::string remote = reply.utf8("signContent");
        // Sizes are compared first because CRYPTO_memcmp reads local.size() bytes from both sides.
        // A reply without signContent has 0 bytes against 24 and fails here.
        if (remote.size() != local.size() ||
            CRYPTO_memcmp(remote.data(), local.data(), local.size()) != 0) {
            write_log(std::string(texts.mismatch_prefix) + ": remote " + reply.get("signContent") +
                          " VS local " + local,
                      kLogError);
            return 0;
        }
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}

int envelope_receive(const GatewayClient& client, const OperationTexts& texts, Json::Value request,
                     ReplyLocals& reply) {
    // Signing comes before any network traffic, so a request with a null left by set_encrypted
    // ends here. request is a by-value parameter, so signContent goes into this function's own
    // object.
    if (!envelope_sign_mac(client, request)) {
        write_log(std::string(texts.send_label) + " not sent: the request cannot be signed",
                  kLogError);
        return 0;
    }
    std::string reply_bytes;
    if (!envelope_post(client, texts, request, reply_bytes) ||
        !envelope_parse(texts, reply_bytes, reply)) {
        return 0;
    }
    return 1;
}

int envelope_exchange(const GatewayClient& client, const OperationTexts& texts, Json::Value request,
                      const std::vector<CheckMember>& check_members, ReplyLocals& reply) {
    // The check runs only after a reply was received and parsed. When it fails, reply still holds
    // the received members, so the result must be tested before they are used.
    return envelope_receive(client, texts, std::move(request), reply) &&
                   envelope_check(client, texts, reply, check_members)
               ? 1
               : 0;
}

// --- sign string and masks -----------------------------------------------------------

bool sign_content_build(const std::string& json_text, std::string& sign_string) {
    // Takes JSON text where sign_string_of takes a built object: b = true and a = "x" give
    // "a=x&b=true", while a number or a nested object gives false.
    sign_string.clear();
    Json::Value parsed;
    if (!json_parse(json_text, parsed) || !(parsed.isObject() || parsed.isNull())) {
        return false;
    }
    try {
        if (!sign_string_of(parsed, sign_string)) {
            // Some pairs may already be written when a member is refused; clearing them leaves
            // callers with the whole sign string or none of it.
            sign_string.clear();
            return false;
        }
        return true;
    } catch (const std::exception&) {
        sign_string.clear();
        return false;
    }
}
