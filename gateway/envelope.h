#pragma once
// The request envelope that every server operation shares: build the request object,
// encrypt its password and detail members, sign it, post it, log both texts, parse the
// reply, check the reply's MAC. Each operation supplies only what is its own: path,
// members, log texts, check members, and how it stores the reply.
//
// A typical operation:
//     Json::Value request(Json::objectValue);
//     request["merId"] = request_record.mer_id;            // members, local code page
//     envelope_add_client_members(request, *this, kToken | kVersionId | kSignType);
//     envelope_set_detail(request, *this, "ordDetail", request_record.ord_detail);
//     ReplyLocals reply;
//     if (!envelope_exchange(*this, kPayTexts, request, kPayCheckMembers, reply)) {
//         return 0;
//     }
//     ... store reply.get("resultCode") etc. by the operation's rule, return 1.

#include <string>
#include <vector>

#include <json/value.h>

#include "gateway/log_masks.h"
#include "gateway/sign_string.h"

class GatewayClient;

// The texts of one operation, as its log lines give them (local code page).
struct OperationTexts {
    const char* path;            // appended to server_url, begins with "/"
    const char* send_label;      // logged before the body, e.g. "Send pay request:"
    const char* receive_label;   // logged before the reply, e.g. "Get pay response:"
    const char* parse_failure;   // logged at VEMTORA_LOG_ERROR when the reply does not parse
    const char* mismatch_prefix; // "<prefix>: remote <got> VS local <ours>" on a MAC mismatch
    // The labelled lines some operations add to the reply check, as level texts; null for
    // none: the styled check object, then its sign string (before the usual sign-string
    // line), and the local MAC once computed (e.g. "VEMTORA_sign_content_build",
    // "VEMTORA_toBeVerify", "VEMTORA LOCAL_SIGN").
    const char* check_object_label = nullptr;
    const char* to_be_verify_label = nullptr;
    const char* local_mac_label = nullptr;
};

// A member of the reply check: always (also empty, as "name=") or only when not empty.
struct CheckMember {
    const char* name;
    bool always;
};

// The parsed reply. get() gives a member as the library stores it: converted to the local
// code page, "" when missing or not a JSON string.
class ReplyLocals {
public:
    std::string get(const char* name) const;
    // The member's UTF-8 text as received ("" when missing or not a string).
    std::string utf8(const char* name) const;
    // The whole reply; an object (JSON null reads as an object without members).
    const Json::Value& json() const { return reply_; }
    void set_json(Json::Value reply);

private:
    Json::Value reply_{Json::objectValue};
};

// Which client members step 1 adds.
enum ClientMembers : unsigned {
    kToken = 1u << 0,     // "token"
    kVersionId = 1u << 1, // "versionId"
    kSignType = 1u << 2,  // "signType"
};
void envelope_add_client_members(Json::Value& request, const GatewayClient& client,
                                 unsigned members);

// "payPwd": with sign type "YES" triple-DES under pin_key and left out when empty; otherwise
// the plain text, also when empty. Should the encryption fail, the member is set to JSON
// null, so envelope_sign_mac refuses the request and it is never sent.
void envelope_set_password(Json::Value& request, const GatewayClient& client,
                           const std::string& password);
// A detail member ("ordDetail", "refundOrdDetail"): with sign type "YES" always triple-DES
// under secret_key (an empty text too); otherwise the plain text. A failed encryption as
// for the password.
void envelope_set_detail(Json::Value& request, const GatewayClient& client, const char* member,
                         const std::string& text);

// Sets "signContent" to the MAC of the request as it stands (an earlier "signContent" is
// dropped first): md5_base64 of its sign string followed by mac_key, over the bytes as they
// are. False when it cannot be signed (not an object, or a member that is no JSON string);
// such a request must not be sent.
bool envelope_sign_mac(const GatewayClient& client, Json::Value& request);

// Posts the request's styled text to server_url + path with the send and receive log
// lines (secrets masked, the reply converted to the local code page for the log). 1 with
// the reply bytes as received (UTF-8), or 0 when the post failed or timed out.
int envelope_post(const GatewayClient& client, const OperationTexts& texts,
                  const Json::Value& request, std::string& reply_bytes);

// Parses the reply (UTF-8); 0 with the parse-failure line when it is not a JSON object
// (JSON null reads as an object without members).
int envelope_parse(const OperationTexts& texts, const std::string& reply_bytes,
                   ReplyLocals& reply);

// The reply check: applies only when sign_type is exactly "YES" and "resultCode" is
// "0000". The check object holds "resultCode" and "resultDesc" always and each check member
// when always or not empty, all in their UTF-8 form as received; its sign string goes to the
// log (masked) with the operation's labelled lines; the local MAC is md5_base64 of that sign
// string followed by mac_key in UTF-8, compared in constant time with "signContent". 1 when
// the check does not apply or the MAC matched; 0 with the mismatch line otherwise.
int envelope_check(const GatewayClient& client, const OperationTexts& texts,
                   const ReplyLocals& reply, const std::vector<CheckMember>& check_members);

// envelope_sign_mac, envelope_post and envelope_parse in a row, for an operation that must
// read its reply before the check (lists parsed a second time, members read only beside
// others). 1 with the parsed reply; 0 when the request could not be signed (a log line
// says so and nothing is sent), the post failed or the reply did not parse.
int envelope_receive(const GatewayClient& client, const OperationTexts& texts,
                     Json::Value request, ReplyLocals& reply);

// envelope_receive and envelope_check in a row: 1 when a reply was received, parsed and
// passed its check; the caller then stores it.
int envelope_exchange(const GatewayClient& client, const OperationTexts& texts,
                      Json::Value request, const std::vector<CheckMember>& check_members,
                      ReplyLocals& reply);
