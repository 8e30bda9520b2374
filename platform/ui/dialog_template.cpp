/*
 * Turns template text into DialogTemplate objects and keeps them in a registry looked up by dialog
 * id. Each line is split into tokens, and the first token decides whether it opens a dialog,
 * closes it or describes a control of the open one. The parser changes only its arguments and
 * needs no lock, while the registry is shared and guarded by g_mutex. Adding and looking up both
 * read the resource files not read yet, so no start-up call is needed. Parse errors travel up as
 * text and gain their line number on the way.
 */
#include "platform/ui/dialog_template.h"

#include <algorithm>
#include <charconv>
#include <deque>
#include <map>
#include <mutex>

#include "platform/platform.h"
#include "platform/ui/resource_store.h"
#include "resources/resources.h"

namespace platform::ui {
namespace {

// The quoted flag keeps texts apart from keywords: "end" in quotes never closes a dialog, and a
// number in quotes is refused by to_int.
struct Token {
    std::string text;
    bool quoted = false;
};

// Splits one line into words and quoted texts ("..." with \" and \\ inside).
bool tokenize(std::string_view line, std::vector<Token>& tokens, std::string& error) {
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        // Carriage returns count as blanks, so files with CRLF line ends read the same.
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        Token token;
        if (c == '"') {
            token.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                // A backslash before any other character stays in the text as it is, so \n gives
                // two characters, not a line break.
                if (d == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) {
                    d = line[i++];
                }
                token.text += d;
            }
            if (!closed) {
                error = "unterminated text";
                return false;
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
                if (line[i] == '"') {
                    error = "quote inside a word";
                    return false;
                }
                token.text += line[i++];
            }
        }
        // An empty pair of quotes still yields a token, while an unquoted token has at least one
        // character.
        tokens.push_back(std::move(token));
    }
    return true;
}

// The whole token must be a decimal number: 12x, +5 and values too big for int fail. After a range
// failure value may already hold the refused number, so callers must give up the object they were
// filling.
bool to_int(const Token& token, int low, int high, int& value) {
    if (token.quoted || token.text.empty()) {
        return false;
    }
    const char* first = token.text.data();
    const char* last = first + token.text.size();
    auto [end, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && end == last && value >= low && value <= high;
}

// The dialog flag splits the names into two sets, so caption on a control line is an unknown
// style.
struct StyleName {
    const char* name;
    unsigned flag;
    bool dialog; // a dialog style (else a control style)
};

const StyleName kStyles[] = {
    {"hidden", style::kHidden, false},
    {"disabled", style::kDisabled, false},
    {"tabstop", style::kTabStop, false},
    {"group", style::kGroup, false},
    {"border", style::kBorder, false},
    {"center", style::kCenter, false},
    {"right", style::kRight, false},
    {"vcenter", style::kVCenter, false},
    {"notify", style::kNotify, false},
    {"blackframe", style::kBlackFrame, false},
    {"password", style::kPassword, false},
    {"number", style::kNumber, false},
    {"multiline", style::kMultiline, false},
    {"readonly", style::kReadOnly, false},
    {"wantreturn", style::kWantReturn, false},
    {"default", style::kDefault, false},
    {"popup", style::kPopup, true},
    {"visible", style::kVisible, true},
    {"caption", style::kCaption, true},
    {"sysmenu", style::kSysMenu, true},
    {"minimizebox", style::kMinimizeBox, true},
    {"modalframe", style::kModalFrame, true},
};

// Flags are or-ed into what is there, so several style attributes on a line add up: tabstop,group
// gives 4 | 8 = 12. An empty name between two commas is an error, but one trailing comma passes
// because the list is then empty.
bool parse_styles(const Token& token, bool dialog, unsigned& flags, std::string& error) {
    if (token.quoted) {
        error = "style list expected";
        return false;
    }
    std::string_view list = token.text;
    while (!list.empty()) {
        size_t comma = list.find(',');
        std::string_view name = list.substr(0, comma);
        bool known = false;
        for (const StyleName& s : kStyles) {
            if (name == s.name && s.dialog == dialog) {
                flags |= s.flag;
                known = true;
                break;
            }
        }
        if (!known) {
            error = "unknown style \"" + std::string(name) + "\"";
            return false;
        }
        if (comma == std::string_view::npos) {
            break;
        }
        list.remove_prefix(comma + 1);
    }
    return true;
}

// The UTF-8 check comes before the conversion, so malformed input is reported rather than handed
// to the GBK converter. An empty text is accepted.
bool text_value(const Token& token, CString& out, std::string& error) {
    if (!token.quoted) {
        error = "quoted text expected";
        return false;
    }
    if (!platform::is_valid_utf8(token.text)) {
        error = "text is not UTF-8";
        return false;
    }
    out = CString(platform::utf8_to_gbk_text(token.text));
    return true;
}

struct KindName {
    const char* name;
    ControlKind kind;
};

const KindName kKinds[] = {
    {"static", ControlKind::Static},     {"picture", ControlKind::Picture},
    {"edit", ControlKind::Edit},         {"button", ControlKind::Button},
    {"radio", ControlKind::Radio},       {"listbox", ControlKind::ListBox},
    {"listview", ControlKind::ListView}, {"custom", ControlKind::Custom},
};

// At two pixels per unit this allows up to 8000 pixels.
constexpr int kMaxUnits = 4000;
constexpr int kMaxId = 65535;

// After the four fixed tokens come attribute names with their values. Each branch moves i onto its
// last value, and the loop then steps to the next name.
bool parse_dialog_line(const std::vector<Token>& t, DialogTemplate& d, std::string& error) {
    if (t.size() < 4 || !to_int(t[1], 1, kMaxId, d.id) || !to_int(t[2], 1, kMaxUnits, d.width) ||
        !to_int(t[3], 1, kMaxUnits, d.height)) {
        error = "dialog <id> <width> <height> expected";
        return false;
    }
    for (size_t i = 4; i < t.size(); ++i) {
        const std::string& key = t[i].text;
        if (t[i].quoted || i + 1 >= t.size()) {
            error = "attribute name and value expected";
            return false;
        }
        if (key == "style") {
            if (!parse_styles(t[++i], true, d.style, error)) {
                return false;
            }
        } else if (key == "font") {
            // The size test must come first, as it guards t[i + 2]. With font at index 6 and nine
            // tokens, 6 + 2 = 8 is still inside; with eight tokens the line is refused.
            if (i + 2 >= t.size() || !text_value(t[i + 1], d.font_face, error) ||
                !to_int(t[i + 2], 1, 200, d.font_points)) {
                error = "font \"<face>\" <points> expected";
                return false;
            }
            i += 2;
        } else if (key == "caption") {
            if (!text_value(t[++i], d.caption, error)) {
                return false;
            }
        } else {
            error = "unknown dialog attribute \"" + key + "\"";
            return false;
        }
    }
    return true;
}

// Expects at least one token, which the caller ensures by skipping empty lines.
bool parse_control_line(const std::vector<Token>& t, ControlTemplate& c, std::string& error) {
    bool known = false;
    for (const KindName& k : kKinds) {
        if (!t[0].quoted && t[0].text == k.name) {
            c.kind = k.kind;
            known = true;
        }
    }
    if (!known) {
        error = "unknown control kind \"" + t[0].text + "\"";
        return false;
    }
    // Unlike a dialog, a control may have the id -1 and a width or height of 0.
    if (t.size() < 6 || !to_int(t[1], -1, kMaxId, c.id) || !to_int(t[2], 0, kMaxUnits, c.x) ||
        !to_int(t[3], 0, kMaxUnits, c.y) || !to_int(t[4], 0, kMaxUnits, c.width) ||
        !to_int(t[5], 0, kMaxUnits, c.height)) {
        error = "<kind> <id> <x> <y> <width> <height> expected";
        return false;
    }
    for (size_t i = 6; i < t.size(); ++i) {
        const std::string& key = t[i].text;
        if (t[i].quoted || i + 1 >= t.size()) {
            error = "attribute name and value expected";
            return false;
        }
        if (key == "style") {
            if (!parse_styles(t[++i], false, c.style, error)) {
                return false;
            }
        } else if (key == "text") {
            if (!text_value(t[++i], c.text, error)) {
                return false;
            }
        } else if (key == "bitmap") {
            // The range starts at 1 because 0 in the template means no picture.
            if (!to_int(t[++i], 1, kMaxId, c.bitmap)) {
                error = "bitmap <id> expected";
                return false;
            }
        } else {
            error = "unknown control attribute \"" + key + "\"";
            return false;
        }
    }
    return true;
}

// Registry: every template ever read stays alive, so pointers handed out stay valid.
std::mutex g_mutex;
// A deque leaves its elements in place when it grows at the end; a vector would move them and
// break the pointers in g_by_id and those held by callers.
std::deque<DialogTemplate> g_store;
// Points to the newest template of each id; a replaced one stays in g_store for those who still
// use it.
std::map<int, const DialogTemplate*> g_by_id;
std::vector<const EmbeddedResource*> g_read; // template files already read
// Holds the first failure only and is never cleared; find_dialog_template adds it to its own
// message.
std::string g_resource_error;

// The caller must hold g_mutex. The templates are moved out of parsed, so the caller cannot use
// them afterwards.
void add_locked(std::vector<DialogTemplate>& parsed) {
    for (DialogTemplate& d : parsed) {
        g_store.push_back(std::move(d));
        g_by_id[g_store.back().id] = &g_store.back();
    }
}

// The caller must hold g_mutex. Entries are recognised by address, so each one is parsed once.
void read_resources_locked() {
    // a program may add its resource table after the first lookup
    for (const EmbeddedResource* entry : template_resources()) {
        if (std::find(g_read.begin(), g_read.end(), entry) != g_read.end()) {
            continue;
        }
        // Marked as read before parsing, so a file that fails is not tried again at every lookup.
        g_read.push_back(entry);
        std::vector<DialogTemplate> parsed;
        std::string error;
        std::string_view text(reinterpret_cast<const char*>(entry->data), entry->size);
        if (parse_dialog_templates(text, parsed, error)) {
            add_locked(parsed);
        } else if (g_resource_error.empty()) {
            g_resource_error = std::string(entry->name) + ": " + error;
        }
    }
}

} // namespace

// Several controls may share an id such as -1; the first in template order is returned.
const ControlTemplate* DialogTemplate::control(int control_id) const {
    for (const ControlTemplate& c : controls) {
        if (c.id == control_id) {
            return &c;
        }
    }
    return nullptr;
}

bool parse_dialog_templates(std::string_view text, std::vector<DialogTemplate>& out,
                            std::string& error) {
    std::vector<DialogTemplate> parsed;
    DialogTemplate current;
    bool inside = false;
    int line_number = 0;
    // Reads line_number when called, and returns false so that callers can return its result
    // directly.
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(line_number) + ": " + why;
        return false;
    };
    while (!text.empty()) {
        ++line_number;
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline takes the whole rest. Otherwise the newline goes too: for
        // "a\nb", end is 1 and two characters are removed.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.find('\0') != std::string_view::npos) {
            return fail("zero byte");
        }
        std::vector<Token> tokens;
        std::string why;
        if (!tokenize(line, tokens, why)) {
            return fail(why);
        }
        // The line is already split here, so a comment line must keep the quoting rules as well. A
        // # further along a line does not start a comment.
        if (tokens.empty() || (!tokens[0].quoted && tokens[0].text[0] == '#')) {
            continue;
        }
        const std::string& word = tokens[0].text;
        if (!tokens[0].quoted && word == "dialog") {
            if (inside) {
                return fail("dialog inside a dialog");
            }
            // Starts afresh, since the previous dialog was moved out of current at its end line.
            current = DialogTemplate();
            if (!parse_dialog_line(tokens, current, why)) {
                return fail(why);
            }
            // Equal ids are refused within one text only; across texts the registry lets the later
            // one win.
            for (const DialogTemplate& d : parsed) {
                if (d.id == current.id) {
                    return fail("dialog " + std::to_string(d.id) + " twice");
                }
            }
            inside = true;
        } else if (!tokens[0].quoted && word == "end") {
            if (!inside || tokens.size() != 1) {
                return fail("end without a dialog");
            }
            parsed.push_back(std::move(current));
            inside = false;
        } else {
            if (!inside) {
                return fail("control outside a dialog");
            }
            ControlTemplate control;
            if (!parse_control_line(tokens, control, why)) {
                return fail(why);
            }
            current.controls.push_back(std::move(control));
        }
    }
    if (inside) {
        ++line_number;
        return fail("dialog " + std::to_string(current.id) + " has no end");
    }
    // Reached only when the whole text has parsed, so out keeps its earlier contents and never
    // receives part of a text.
    for (DialogTemplate& d : parsed) {
        out.push_back(std::move(d));
    }
    return true;
}

bool add_dialog_templates(std::string_view text, std::string& error) {
    std::vector<DialogTemplate> parsed;
    if (!parse_dialog_templates(text, parsed, error)) {
        return false;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    // Resources go in first so that an added template replaces a resource template of the same id.
    // In the reverse order the resource would win.
    read_resources_locked();
    add_locked(parsed);
    return true;
}

// The pointer stays usable after the lock is released, because stored templates are neither
// changed nor removed. On success error is left untouched.
const DialogTemplate* find_dialog_template(int id, std::string& error) {
    std::lock_guard<std::mutex> lock(g_mutex);
    read_resources_locked();
    auto it = g_by_id.find(id);
    if (it != g_by_id.end()) {
        return it->second;
    }
    error = "no dialog template " + std::to_string(id);
    // The id may have been in the file that failed to parse, so that reason is given along with
    // the unknown id.
    if (!g_resource_error.empty()) {
        error += " (" + g_resource_error + ")";
    }
    return nullptr;
}

} // namespace platform::ui
