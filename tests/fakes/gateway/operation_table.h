#pragma once
// The sixteen server operations as a peer sees them: path, request members, how the request is
// signed, and which reply members the client's reply check covers.

#include <string>
#include <vector>

#include <json/json.h>

#include "tests/fakes/gateway/json_bytes.h"

namespace fakegw {

struct RequestMember {
    const char* name;
    bool optional;  // sent only when not empty (or, for "payPwd", only in plain mode)
};

enum class CheckNeed {
    kAlways,        // enters as name= also when empty or missing
    kWhenNonEmpty,  // enters only when the client read a non-empty text
};

// Some reply members are read by the client only when another one allows it.
enum class CheckGate {
    kNone,
    kPayResultCodeIsString,  // pay: ordSeq, ordDate, chnlSeq, ordStat, chnlDate
    kOrdStatIsString,        // trans_query: ordSeq, ordAmt, ordDate, chnlInfoList
    kLoginSucceeded,         // user_login: read only when resultCode is "0000"
};

enum class CheckSource {
    kText,          // the member's text when it is a JSON string, else ""
    kTermListHeld,  // the text only when it parses to an array or null, else ""
};

struct CheckMember {
    const char* name;
    CheckNeed need;
    CheckGate gate;
    CheckSource source;
};

struct Operation {
    const char* name;  // the client's method name
    const char* path;
    bool rsa;          // the sign-in: RSA signatures both ways instead of MACs
    std::vector<RequestMember> request;
    std::vector<CheckMember> check;  // besides resultCode and resultDesc
};

const std::vector<Operation>& operations();
const Operation* find_operation_by_path(const std::string& path);
const Operation* find_operation_by_name(const std::string& name);

// The pairs a conforming client puts into its reply check object for this reply.
Pairs reply_check_pairs(const Operation& op, const Json::Value& reply);

}  // namespace fakegw
