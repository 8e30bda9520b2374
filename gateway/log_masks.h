#pragma once
// What a log line shows of a request or reply: the secret members masked.

#include <string>

namespace Json {
class Value;
}

// The secret members (payPwd, token, macKey, pinKey, secretKey, payAccount, pwd: "******";
// accId, accNo, certNo, shangbaoNo: asterisks but the last four characters), at any depth,
// of a JSON value masked in a copy.
Json::Value envelope_mask_members(const Json::Value& object);

// The same for a JSON text as written or received. Names count as the JSON reader reads
// them (escapes decoded), so one that hides behind escapes is masked too:
// - text the reader parses with a secret member in it: the masked reading, written out
//   again with json_styled_write;
// - text it parses without one: the text as it is, but for the values after a
//   secret-looking name in what the reader skips (comments, text after the value);
// - text it cannot parse (cut, broken): the values after every name that reads, escapes
//   decoded and in any case, as a secret one, or that does not read at all; names in
//   single quotes too; and every run of six digits or more, digits written as \u escapes
//   counted, as asterisks.
std::string envelope_mask_text(const std::string& json_text);

// The same for a value the program itself writes with json_styled_write (a request it
// sends): the text of envelope_mask_text(json_styled_write(value)), without reading it back.
std::string envelope_mask_written(const Json::Value& value);

// Whether a member of this name is masked, and its value as a log line shows it.
bool envelope_secret_member(const std::string& name);
std::string envelope_mask_value(const std::string& name, const std::string& value);
