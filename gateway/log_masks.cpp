#include "gateway/log_masks.h"

#include <cstring>

#include <json/value.h>

#include "gateway/json_text.h"

namespace {

constexpr const char* kMaskAll = "******";

// Members whose values a log line never shows in clear: the payment password, the sign-in
// token and keys, payment accounts; card and certificate numbers keep their last four
// characters, which is what a cashier needs to recognise them.
enum class Mask { kAll, kKeepLastFour };
struct MaskedMember {
    const char* name;
    Mask mask;
};
constexpr MaskedMember kMaskedMembers[] = {
    {"payPwd", Mask::kAll},
    {"token", Mask::kAll},
    {"macKey", Mask::kAll},
    {"pinKey", Mask::kAll},
    {"secretKey", Mask::kAll},
    {"payAccount", Mask::kAll},
    {"pwd", Mask::kAll},             // the assistant's log-in password
    {"accId", Mask::kKeepLastFour},  // scanned payment code or card number
    {"accNo", Mask::kKeepLastFour},  // member card
    {"certNo", Mask::kKeepLastFour}, // ID or card number
    {"shangbaoNo", Mask::kKeepLastFour},
};

// Stands for a name that may be any of them: it cannot be read.
constexpr MaskedMember kUnreadableName{"", Mask::kAll};

const MaskedMember* masked_member(const std::string& name) {
    for (const MaskedMember& m : kMaskedMembers) {
        if (name == m.name) {
            return &m;
        }
    }
    return nullptr;
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Also "ACCID" and "Token": a peer whose reader ignores case would take them.
const MaskedMember* masked_member_any_case(const std::string& name) {
    for (const MaskedMember& m : kMaskedMembers) {
        const size_t n = std::strlen(m.name);
        if (name.size() != n) {
            continue;
        }
        size_t i = 0;
        while (i < n && lower(name[i]) == lower(m.name[i])) {
            ++i;
        }
        if (i == n) {
            return &m;
        }
    }
    return nullptr;
}

bool shows_as_written(const std::string& text) {
    for (unsigned char c : text) {
        if (c >= 0x80 || c < 0x20 || c == '"' || c == '\'' || c == '\\') {
            return false;
        }
    }
    return true;
}

// A value as a log line shows it. Raw JSON text (escapes), quotes, control characters or
// non-ASCII bytes cannot be cut safely at four characters, so such a value is masked whole.
std::string masked_value(const MaskedMember& member, const std::string& value) {
    if (value.empty()) {
        return value;
    }
    if (member.mask == Mask::kAll) {
        return kMaskAll;
    }
    if (value.size() <= 4 || !shows_as_written(value)) {
        return std::string(value.size(), '*');
    }
    return std::string(value.size() - 4, '*') + value.substr(value.size() - 4);
}

void mask_members_in_place(Json::Value& value, int depth) {
    if (depth > 1000) {
        return; // deeper than any reader takes
    }
    if (value.isArray()) {
        for (Json::Value& element : value) {
            mask_members_in_place(element, depth + 1);
        }
        return;
    }
    if (!value.isObject()) {
        return;
    }
    for (const std::string& name : value.getMemberNames()) {
        Json::Value& member = value[name];
        const MaskedMember* m = masked_member(name);
        if (m && member.isString()) {
            member = masked_value(*m, member.asString());
        } else if (m && !member.isNull() && !member.isObject() && !member.isArray()) {
            member = kMaskAll; // a number or a boolean in place of the text
        } else {
            mask_members_in_place(member, depth + 1);
        }
    }
}

// True when a member of a secret name, at any depth, holds anything but an empty text or
// null.
bool holds_a_secret(const Json::Value& value, int depth) {
    if (depth > 1000) {
        return true;
    }
    if (value.isArray()) {
        for (const Json::Value& element : value) {
            if (holds_a_secret(element, depth + 1)) {
                return true;
            }
        }
        return false;
    }
    if (!value.isObject()) {
        return false;
    }
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (masked_member(it.name()) && !it->isNull() &&
            !(it->isString() && it->asString().empty())) {
            return true;
        }
        if (holds_a_secret(*it, depth + 1)) {
            return true;
        }
    }
    return false;
}

void append_utf8(std::string& out, unsigned code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    c = lower(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

bool read_hex4(const std::string& text, size_t at, unsigned& code) {
    if (at + 4 > text.size()) {
        return false;
    }
    code = 0;
    for (size_t k = at; k < at + 4; ++k) {
        const int d = hex_digit(text[k]);
        if (d < 0) {
            return false;
        }
        code = code * 16 + static_cast<unsigned>(d);
    }
    return true;
}

// The text between a string's quotes as the JSON reader takes it (its escapes decoded,
// surrogate pairs joined); false for an escape the reader refuses.
bool unescape(const std::string& raw, std::string& out) {
    out.clear();
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\') {
            out += raw[i];
            continue;
        }
        if (++i >= raw.size()) {
            return false;
        }
        switch (raw[i]) {
        case '"':
            out += '"';
            break;
        case '/':
            out += '/';
            break;
        case '\\':
            out += '\\';
            break;
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'u': {
            unsigned code = 0;
            if (!read_hex4(raw, i + 1, code)) {
                return false;
            }
            i += 4;
            if (code >= 0xD800 && code <= 0xDBFF) {
                unsigned low = 0;
                if (i + 2 >= raw.size() || raw[i + 1] != '\\' || raw[i + 2] != 'u' ||
                    !read_hex4(raw, i + 3, low) || low < 0xDC00 || low > 0xDFFF) {
                    return false;
                }
                i += 6;
                code = 0x10000 + ((code & 0x3FF) << 10) + (low & 0x3FF);
            }
            append_utf8(out, code);
            break;
        }
        default:
            return false;
        }
    }
    return true;
}

bool is_quote(char c) {
    return c == '"' || c == '\'';
}

// The index after the string that starts at i (a quote, closed by the same quote); n when
// it is not closed.
size_t string_end(const std::string& text, size_t i) {
    const char quote = text[i];
    const size_t n = text.size();
    for (++i; i < n; ++i) {
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == quote) {
            return i + 1;
        }
    }
    return n;
}

// Blanks and comments (the reader allows both between tokens).
size_t skip_blanks(const std::string& text, size_t i) {
    const size_t n = text.size();
    while (i < n) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            ++i;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            const size_t close = text.find("*/", i + 2);
            i = close == std::string::npos ? n : close + 2;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '/') {
            const size_t eol = text.find_first_of("\r\n", i + 2);
            i = eol == std::string::npos ? n : eol;
        } else {
            break;
        }
    }
    return i;
}

bool ends_bare_value(char c) {
    return c == ',' || c == '}' || c == ']' || c == ' ' || c == '\t' || c == '\n' || c == '\r' ||
           c == '"' || c == '\'' || c == '{' || c == '[' || c == '/';
}

// Every member value after a secret member's name, the name read as the JSON reader reads
// it (escapes decoded), in any case and in either quotes; a name with an escape the reader
// refuses counts as secret. The rest of the text stays as it is.
std::string mask_by_names(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    const size_t n = text.size();
    size_t i = 0;
    std::string name;
    while (i < n) {
        if (!is_quote(text[i])) {
            out += text[i++];
            continue;
        }
        const size_t name_end = string_end(text, i);
        out.append(text, i, name_end - i);
        const size_t colon = skip_blanks(text, name_end);
        const MaskedMember* member = nullptr;
        if (name_end - i >= 2 && text[name_end - 1] == text[i] && colon < n && text[colon] == ':') {
            if (!unescape(text.substr(i + 1, name_end - i - 2), name)) {
                member = &kUnreadableName;
            } else {
                member = masked_member_any_case(name);
            }
        }
        i = name_end;
        if (!member) {
            continue;
        }
        const size_t value_start = skip_blanks(text, colon + 1);
        out.append(text, i, value_start - i);
        i = value_start;
        if (i >= n) {
            break;
        }
        if (is_quote(text[i])) {
            const size_t value_end = string_end(text, i);
            const bool closed = value_end > i + 1 && text[value_end - 1] == text[i];
            const std::string value = text.substr(i + 1, value_end - i - 1 - (closed ? 1 : 0));
            out += text[i];
            out += masked_value(*member, value);
            if (closed) {
                out += text[i];
            }
            i = value_end;
        } else if (text[i] != '{' && text[i] != '[') {
            size_t end = i;
            while (end < n && !ends_bare_value(text[end])) {
                ++end;
            }
            // Quoted, so that the masked text still reads as JSON.
            out += '"';
            out += kMaskAll;
            out += '"';
            i = end;
        }
        // else: an object or array value holds members of its own, which the walk meets.
    }
    return out;
}

// A digit as written, or as a \u escape of one: its length at i, 0 when there is none.
size_t digit_at(const std::string& text, size_t i) {
    if (text[i] >= '0' && text[i] <= '9') {
        return 1;
    }
    unsigned code = 0;
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'u' &&
        read_hex4(text, i + 2, code) && code >= '0' && code <= '9') {
        return 6;
    }
    return 0;
}

constexpr size_t kLongDigitRun = 6;

// Every run of six digits or more (card numbers, passwords, keys in digits), escaped
// digits counted, as asterisks: one a digit.
std::string mask_digit_runs(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        size_t end = i;
        size_t digits = 0;
        for (size_t step; end < text.size() && (step = digit_at(text, end)) != 0; end += step) {
            ++digits;
        }
        if (digits == 0) {
            out += text[i++];
        } else if (digits >= kLongDigitRun) {
            out.append(digits, '*');
            i = end;
        } else {
            out.append(text, i, end - i);
            i = end;
        }
    }
    return out;
}

} // namespace

bool envelope_secret_member(const std::string& name) {
    return masked_member(name) != nullptr;
}

std::string envelope_mask_value(const std::string& name, const std::string& value) {
    const MaskedMember* m = masked_member(name);
    return m ? masked_value(*m, value) : value;
}

Json::Value envelope_mask_members(const Json::Value& object) {
    Json::Value masked = object;
    mask_members_in_place(masked, 0);
    return masked;
}

std::string envelope_mask_written(const Json::Value& value) {
    if (holds_a_secret(value, 0)) {
        return json_styled_write(envelope_mask_members(value));
    }
    return mask_by_names(json_styled_write(value));
}

std::string envelope_mask_text(const std::string& json_text) {
    Json::Value parsed;
    if (!json_parse(json_text, parsed)) {
        return mask_digit_runs(mask_by_names(json_text));
    }
    // The members as the reader takes them decide: with a secret among them, the masked
    // reading is written out again (whatever the escapes, comments or trailing text of the
    // original); without one, the text stays as written but for secret-looking members in
    // what the reader skips.
    if (holds_a_secret(parsed, 0)) {
        return json_styled_write(envelope_mask_members(parsed));
    }
    return mask_by_names(json_text);
}
