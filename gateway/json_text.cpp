/*
 * Turns a jsoncpp value tree into indented text, parses text into such a tree, and reads string
 * members out of objects. The writer walks the tree recursively and appends to one growing
 * document, but scalars and empty containers can be diverted into a side list so that an array is
 * measured before its layout is chosen. That list and its switch are shared by the whole
 * recursion, so the order of steps in the array code matters.
 */
#include "gateway/json_text.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include <json/reader.h>

namespace {

constexpr unsigned kRightMargin = 74;
// Closing an object or array takes this off again with a fixed resize by 3, so its length and
// those two resizes must change together.
constexpr const char* kIndentUnit = "   ";

// Takes an unsigned char so that bytes from 0x80 up, GBK text among them, do not compare as
// negative and count as control characters.
bool needs_escape(unsigned char c) {
    return c == '"' || c == '\\' || c < 0x20;
}

std::string quoted(const char* s, size_t n) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(n + 2);
    out += '"';
    size_t i = 0;
    while (i < n) {
        // The bytes up to the next one that needs an escape go in as one run.
        size_t run = i;
        while (run < n && !needs_escape(static_cast<unsigned char>(s[run]))) {
            ++run;
        }
        out.append(s + i, run - i);
        if (run == n) {
            break;
        }
        const unsigned char c = static_cast<unsigned char>(s[run]);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
        i = run + 1;
    }
    out += '"';
    return out;
}

// Seventeen significant digits are enough to read the same double back: 0.1 becomes
// 0.10000000000000001. JSON has no NaN, hence null.
std::string real_to_string(double v) {
    if (std::isnan(v)) {
        return "null";
    }
    if (std::isinf(v)) {
        return v < 0 ? "-1e+9999" : "1e+9999";
    }
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    std::string s = buffer;
    // 2.0 prints as "2", which would read back as an integer, so it becomes "2.0"; "1e+20" already
    // shows it is a real.
    if (s.find_first_of(".e") == std::string::npos) {
        s += ".0";
    }
    return s;
}

// StyledWriter's algorithm, kept step for step so the layout is the one peers expect.
class StyledWriter {
public:
    // Good for one call per object: the document is not emptied first.
    std::string write(const Json::Value& root) {
        write_value(root);
        document_ += '\n';
        return document_;
    }

private:
    void write_value(const Json::Value& value) {
        switch (value.type()) {
        case Json::nullValue: push_value("null"); break;
        case Json::intValue: push_value(std::to_string(value.asLargestInt())); break;
        case Json::uintValue: push_value(std::to_string(value.asLargestUInt())); break;
        case Json::realValue: push_value(real_to_string(value.asDouble())); break;
        case Json::booleanValue: push_value(value.asBool() ? "true" : "false"); break;
        case Json::stringValue: {
            const char* begin = nullptr;
            const char* end = nullptr;
            push_value(value.getString(&begin, &end)
                           ? quoted(begin, static_cast<size_t>(end - begin))
                           : std::string());
            break;
        }
        case Json::arrayValue: write_array(value); break;
        case Json::objectValue: write_object(value); break;
        }
    }

    void write_object(const Json::Value& value) {
        const Json::Value::Members members = value.getMemberNames();
        if (members.empty()) {
            push_value("{}");
            return;
        }
        write_with_indent("{");
        indent_ += kIndentUnit;
        for (size_t i = 0; i < members.size(); ++i) {
            const std::string& name = members[i];
            write_with_indent(quoted(name.data(), name.size()));
            // The trailing blank makes write_indent return early, so the opening bracket of a
            // nested value stays on its member's line.
            document_ += " : ";
            write_value(value[name]);
            if (i + 1 < members.size()) {
                document_ += ',';
            }
        }
        indent_.resize(indent_.size() - 3);
        write_with_indent("}");
    }

    void write_array(const Json::Value& value) {
        const unsigned size = value.size();
        if (size == 0) {
            push_value("[]");
            return;
        }
        if (is_multiline_array(value)) {
            write_with_indent("[");
            indent_ += kIndentUnit;
            // Taken before the loop because write_value may recurse into another array, which
            // clears the list. It is true when the array was measured and found too wide; its
            // texts are then reused instead of rendered again.
            const bool has_child_values = !child_values_.empty();
            for (unsigned i = 0; i < size; ++i) {
                if (has_child_values) {
                    write_with_indent(child_values_[i]);
                } else {
                    write_indent();
                    write_value(value[i]);
                }
                if (i + 1 < size) {
                    document_ += ',';
                }
            }
            indent_.resize(indent_.size() - 3);
            write_with_indent("]");
        } else {
            document_ += "[ ";
            for (unsigned i = 0; i < size; ++i) {
                if (i > 0) {
                    document_ += ", ";
                }
                document_ += child_values_[i];
            }
            document_ += " ]";
        }
    }

    // Decides the layout and, unless size or a non-empty child settles it first, leaves the
    // rendered elements in child_values_ for write_array. Needs at least one element, as size - 1
    // would wrap at zero.
    bool is_multiline_array(const Json::Value& value) {
        const unsigned size = value.size();
        // 25 elements give 75 and go multiline unmeasured; 24 give 72 and are looked at further.
        bool multiline = size * 3 >= kRightMargin;
        child_values_.clear();
        for (unsigned i = 0; i < size && !multiline; ++i) {
            const Json::Value& child = value[i];
            multiline = (child.isArray() || child.isObject()) && !child.empty();
        }
        if (!multiline) {
            child_values_.reserve(size);
            add_child_values_ = true;
            // Brackets with their blanks take 4, each separator 2: [ 1, 2, 3 ] is 4 + 4 + 3 = 11.
            // Indentation and member name are not counted.
            unsigned line_length = 4 + (size - 1) * 2;
            for (unsigned i = 0; i < size; ++i) {
                // Only scalars and empty containers get here, so each call pushes exactly one text
                // and index i exists.
                write_value(value[i]);
                line_length += static_cast<unsigned>(child_values_[i].size());
            }
            add_child_values_ = false;
            multiline = line_length >= kRightMargin;
        }
        return multiline;
    }

    void push_value(const std::string& text) {
        if (add_child_values_) {
            child_values_.push_back(text);
        } else {
            document_ += text;
        }
    }

    void write_indent() {
        if (!document_.empty()) {
            char last = document_.back();
            if (last == ' ') {
                return; // already indented
            }
            if (last != '\n') {
                document_ += '\n';
            }
        }
        document_ += indent_;
    }

    void write_with_indent(const std::string& text) {
        write_indent();
        document_ += text;
    }

    std::string document_;
    std::string indent_;
    std::vector<std::string> child_values_;
    // True only while is_multiline_array measures; otherwise values go straight to the document.
    bool add_child_values_ = false;
};

} // namespace

std::string json_styled_write(const Json::Value& value) {
    return StyledWriter().write(value);
}

bool json_parse(const std::string& text, Json::Value& out, std::string* error) {
    try {
        Json::Reader reader;
        Json::Value parsed;
        if (!reader.parse(text, parsed, false)) {
            if (error) {
                *error = reader.getFormattedErrorMessages();
            }
            return false;
        }
        // Swapped in only after success, so a failed parse leaves the caller's value as it was.
        out.swap(parsed);
        return true;
    } catch (const std::exception& e) {
        // jsoncpp throws on nesting beyond its stack limit.
        if (error) {
            *error = e.what();
        }
        return false;
    }
}

bool json_string_member(const Json::Value& value, const char* name, std::string& out) {
    out.clear();
    // Checked first because jsoncpp's find raises an error on scalars and arrays.
    if (!value.isObject()) {
        return false;
    }
    const Json::Value* member = value.find(name, name + std::char_traits<char>::length(name));
    if (!member || !member->isString()) {
        return false;
    }
    const char* begin = nullptr;
    const char* end = nullptr;
    if (member->getString(&begin, &end)) {
        out.assign(begin, static_cast<size_t>(end - begin));
    }
    return true;
}

// Missing, of another type and truly empty look alike here; json_string_member tells them apart.
std::string json_string_or_empty(const Json::Value& value, const char* name) {
    std::string out;
    json_string_member(value, name, out);
    return out;
}
