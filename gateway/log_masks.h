#pragma once
// What a log line shows of a request or reply: the secret members masked.

#include <string>

namespace Json {
class Value;
}

// The secret members (payPwd, token, macKey, pinKey, secretKey, payAccount: "******"; accId,
// accNo, certNo, shangbaoNo: asterisks but the last four characters) of a JSON object masked
// in a copy; and the same in a JSON text as written or received, whether it parses or not
// (nothing else of the text changes).
Json::Value envelope_mask_members(const Json::Value& object);
std::string envelope_mask_text(const std::string& json_text);
