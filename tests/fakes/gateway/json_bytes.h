#pragma once
// JSON as the gateway protocol carries it: values are byte strings (GBK in requests, UTF-8 in
// replies) that must pass through unchanged, so nothing here converts or validates encodings.

#include <string>
#include <utility>
#include <vector>

#include <json/json.h>

namespace fakegw {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// A JSON string literal of the bytes: only '"', '\' and control characters are escaped.
std::string json_quote(const std::string& bytes);
// Compact JSON with every string's bytes written raw (object members in jsoncpp's order).
std::string write_json(const Json::Value& value);
// Compact JSON in pure ASCII: non-ASCII characters become \uXXXX escapes. This is the form of
// the texts nested inside reply members ("gateTypeMap", "chnlInfoList", "termList").
std::string write_json_ascii(const Json::Value& value);

// strict: a request body or a control body (no comments, nothing after the root, no duplicate
// names). Otherwise the lenient defaults a client's reader uses for nested texts. Never throws.
bool parse_json(const std::string& text, bool strict, Json::Value* out, std::string* error);

// name=value pairs ordered by the raw bytes of the names, joined by '&'.
std::string sign_string(Pairs pairs);

// Whether body is exactly the styled form of object: "{\n", one member a line indented by three
// blanks as "name" : "value", members in byte order, ",\n" between, "\n}\n"; all values strings.
bool styled_layout_ok(const std::string& body, const Json::Value& object, std::string* why);

}  // namespace fakegw
