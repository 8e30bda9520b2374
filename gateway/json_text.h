#pragma once
// The project's one styled JSON writer and a reader that never throws.
//
// The writer lays text out as jsoncpp's StyledWriter does (3-blank indentation, object
// members in ascending byte order of their names, one member a line, short arrays of
// scalars on one line, a final line feed) but writes string bytes as they are: Debian's
// jsoncpp escapes every non-ASCII byte as \uXXXX, which destroys GBK text. Only '"', '\'
// and control characters are escaped.

#include <string>

namespace Json {
class Value;
}

std::string json_styled_write(const Json::Value& value);

// Parses text (comments allowed, as jsoncpp's Reader does). False with error set when the
// text is no JSON or the library gives up on it; never throws.
bool json_parse(const std::string& text, Json::Value& out, std::string* error = nullptr);

// The member name of an object when it is a JSON string; false (out emptied) when value
// is no object, or the member is missing or of another type.
bool json_string_member(const Json::Value& value, const char* name, std::string& out);
// The same, giving "" for anything but a string.
std::string json_string_or_empty(const Json::Value& value, const char* name);
