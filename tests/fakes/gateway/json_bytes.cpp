/*
 * Writes, reads and compares JSON whose strings are treated as plain bytes. One quoting routine
 * serves both the compact writer and the styled form, so their escapes agree; jsoncpp does the
 * parsing and writes the scalars that are not strings. The signing text is built here too, from
 * name and value pairs without any JSON escaping. Nothing is shared between calls.
 */
#include "tests/fakes/gateway/json_bytes.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace fakegw {
namespace {

std::string quote_with_hex(const std::string& bytes, const char* hex_digits) {
    std::string out = "\"";
    for (char ch : bytes) {
        // Without the unsigned type, bytes from 0x80 up could count as negative, pass the test
        // below 0x20 and index outside hex_digits.
        unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += hex_digits[c >> 4];
                out += hex_digits[c & 15];
            } else {
                out += ch;
            }
        }
    }
    out += '"';
    return out;
}

void write_value(const Json::Value& value, std::string* out) {
    switch (value.type()) {
    case Json::stringValue: {
        const char* begin = nullptr;
        const char* end = nullptr;
        // The begin and end pointers keep zero bytes inside the string, which a C string would cut
        // off.
        value.getString(&begin, &end);
        *out += json_quote(begin ? std::string(begin, end) : std::string());
        break;
    }
    case Json::objectValue: {
        *out += '{';
        bool first = true;
        for (const std::string& name : value.getMemberNames()) {
            if (!first) {
                *out += ',';
            }
            first = false;
            *out += json_quote(name);
            *out += ':';
            write_value(value[name], out);
        }
        *out += '}';
        break;
    }
    case Json::arrayValue: {
        *out += '[';
        for (Json::ArrayIndex i = 0; i < value.size(); ++i) {
            if (i > 0) {
                *out += ',';
            }
            write_value(value[i], out);
        }
        *out += ']';
        break;
    }
    default: {
        Json::StreamWriterBuilder builder;
        builder["indentation"] = "";
        *out += Json::writeString(builder, value);
    }
    }
}

std::string styled_form(const Json::Value& object, const char* hex_digits) {
    if (object.empty()) {
        return "{}\n";
    }
    std::string out = "{\n";
    bool first = true;
    for (const std::string& name : object.getMemberNames()) {
        if (!first) {
            out += ",\n";
        }
        first = false;
        out += "   " + quote_with_hex(name, hex_digits) + " : " +
               quote_with_hex(object[name].asString(), hex_digits);
    }
    out += "\n}\n";
    return out;
}

}  // namespace

std::string json_quote(const std::string& bytes) {
    return quote_with_hex(bytes, "0123456789abcdef");
}

std::string write_json(const Json::Value& value) {
    std::string out;
    write_value(value, &out);
    return out;
}

std::string write_json_ascii(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    // Here jsoncpp decodes the strings as UTF-8 to form the escapes, so GBK bytes would not
    // survive as they do in write_json.
    builder["emitUTF8"] = false;
    return Json::writeString(builder, value);
}

bool parse_json(const std::string& text, bool strict, Json::Value* out, std::string* error) {
    Json::CharReaderBuilder builder;
    if (strict) {
        Json::CharReaderBuilder::strictMode(&builder.settings_);
    }
    // Set after strictMode, which puts in a limit of its own. Nesting beyond the limit makes
    // jsoncpp throw, hence the catch below; *out is assigned only on success.
    builder["stackLimit"] = 200;
    try {
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        std::string message;
        Json::Value value;
        if (!reader->parse(text.data(), text.data() + text.size(), &value, &message)) {
            *error = message.empty() ? "does not parse" : message;
            return false;
        }
        *out = value;
        return true;
    } catch (const std::exception& e) {
        *error = e.what();
        return false;
    }
}

std::string sign_string(Pairs pairs) {
    // The comparison is by unsigned byte, and a name that is a prefix of another comes first.
    // Pairs with equal names keep the order they were given in. Example: b=2, ab=3, a=1 gives
    // "a=1&ab=3&b=2".
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
        size_t n = std::min(a.first.size(), b.first.size());
        int c = std::memcmp(a.first.data(), b.first.data(), n);
        return c != 0 ? c < 0 : a.first.size() < b.first.size();
    });
    std::string out;
    for (const auto& pair : pairs) {
        if (!out.empty()) {
            out += '&';
        }
        out += pair.first + "=" + pair.second;
    }
    return out;
}

bool styled_layout_ok(const std::string& body, const Json::Value& object, std::string* why) {
    if (!object.isObject()) {
        *why = "root is not an object";
        return false;
    }
    // Checked before styled_form runs, because its asString() would throw on a nested object or
    // array.
    for (const std::string& name : object.getMemberNames()) {
        if (!object[name].isString()) {
            *why = "member " + name + " is not a string";
            return false;
        }
    }
    std::string lower = styled_form(object, "0123456789abcdef");
    if (body == lower || body == styled_form(object, "0123456789ABCDEF")) {
        return true;
    }
    // The offset is always measured against the lower-case form. A body "{}" without the final
    // newline is reported at byte 2, where it ends.
    size_t at = 0;
    while (at < body.size() && at < lower.size() && body[at] == lower[at]) {
        ++at;
    }
    *why = "differs from the styled form at byte " + std::to_string(at);
    return false;
}

}  // namespace fakegw
