/*
 * Turns pattern text into a flat token list in one left-to-right pass. Runs of ordinary bytes go
 * through a table-driven loop; whatever stops it goes to step, which yields one token or skips
 * some text, and passes backslashes on to escape. Both routes share the position, bracket depth
 * and output pointer, so they must classify a byte alike. Quoting and the extended flag bypass the
 * loop. Whether ":" or "^" is special depends on the tokens just written.
 */
#include "pattern/tokeniser.h"

namespace {

bool is_hex(int c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Needs a byte that is_hex accepts. Setting bit 0x20 folds capitals to small letters: "B" (0x42)
// becomes "b" (0x62), giving 1 + 10 = 11.
int hex_digit(int c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    return (c | 0x20) - 'a' + 10;
}

bool is_special_outside(int c) {
    switch (c) {
    case '$': case ')': case '*': case '+': case '.':
    case '?': case '{': case '|': case '}': case '(':
        return true;
    default:
        return false;
    }
}

// How a byte reads outside quoting and the extended flag, for the bytes that need no look
// around (most of a code rule): four bits for outside brackets, four for inside.
enum ByteRead : unsigned char {
    kSpecial = 1,     // its token is special
    kFullRules = 2,   // needs the full rules ("\", ":", "^" and "[" inside brackets, ...)
    kDepthStep = 4,   // "[" opens a bracket outside, "]" closes one inside
    kMayComment = 8,  // "(" opens a comment when "?#" follows
};
constexpr int kInsideShift = 4;

// Bytes not set here stay 0, which reads as a plain token both inside and outside brackets. An
// entry changed here must still agree with step.
struct ByteReads {
    unsigned char read[256];
    constexpr ByteReads() : read() {
        for (const char* c = "$)*+.?{|}"; *c != 0; ++c) {
            set(*c, kSpecial, 0);
        }
        set('(', kSpecial | kMayComment, kMayComment);
        set('-', 0, kSpecial);
        set('[', kSpecial | kDepthStep, kFullRules);  // inside: may open a class name
        set(']', 0, kSpecial | kDepthStep);
        set('^', kSpecial, kFullRules);  // inside: depends on the tokens before it
        set(':', kFullRules, kFullRules);
        set('\\', kFullRules, kFullRules);
    }
    constexpr void set(char c, int outside, int inside) {
        read[static_cast<unsigned char>(c)] =
            static_cast<unsigned char>(outside | (inside << kInsideShift));
    }
};
constexpr ByteReads kByteReads;

// "\d", "\D", "\s", "\S", "\w", "\W": a special token of that letter, inside brackets too.
bool is_class_letter(int c) {
    return c == 'd' || c == 'D' || c == 's' || c == 'S' || c == 'w' || c == 'W';
}

} // namespace

void Tokeniser::read_common() {
    // The common bytes of a code rule, read in a tight loop; the rest by the full rules.
    const unsigned char* const data = text_.data;
    const int length = text_.length;
    Token* out = out_;
    int pos = pos_;
    int depth = depth_;
    for (; pos < length; ++pos) {
        const unsigned char c = data[pos];
        const int inside = depth > 0 ? 1 : 0;
        // Outside brackets the inside bits stay in the upper half; the masks below test only the
        // low four, so they do no harm.
        const int read = kByteReads.read[c] >> (inside * kInsideShift);
        if (read & (kFullRules | kMayComment)) {
            if (c == '\\' && pos + 1 < length && is_class_letter(data[pos + 1])) {
                *out++ = Token{data[pos + 1], true, pos};
                ++pos;
                continue;
            }
            const bool comment = pos + 2 < length && data[pos + 1] == '?' && data[pos + 2] == '#';
            if ((read & kFullRules) || comment) {
                break;
            }
        }
        // Depth cannot drop below zero: "]" carries this bit only in its inside half, and a "["
        // met inside has already left the loop.
        if (read & kDepthStep) {
            depth += inside ? -1 : 1;
        }
        *out++ = Token{c, (read & kSpecial) != 0, pos};
    }
    // The locals must be stored back before step runs, since it continues from this position and
    // looks back through out_.
    out_ = out;
    pos_ = pos;
    depth_ = depth;
}

void Tokeniser::read_all(TokenList& tokens) {
    // At most one token a byte, then the end tokens.
    const int base = tokens.size();
    // The room is made before the pointers are taken, because tokens are then written through out_
    // without a bounds check.
    tokens.grow_unset(base + text_.length + 3);
    first_ = tokens.data() + base;
    out_ = first_;
    for (;;) {
        if (!extended_ && !quoting_) {
            read_common();
        }
        Token token;
        if (!step(token)) {
            continue;
        }
        *out_++ = token;
        // A zero byte in the pattern does not stop the loop: its token is plain, and an end token
        // must be special.
        if (token.is_end()) {
            *out_++ = token;
            *out_++ = token;
            tokens.truncate(static_cast<int>(out_ - tokens.data()));
            return;
        }
    }
}

// Stops at the end of the text too, where byte gives -1. Only the low byte of the value is kept,
// so the digits 141 give 0x41.
int Tokeniser::hex_value(int from, int max_digits, int& digits) const {
    unsigned value = 0;
    digits = 0;
    while (digits < max_digits && is_hex(byte(from + digits))) {
        value = value * 16 + static_cast<unsigned>(hex_digit(byte(from + digits)));
        ++digits;
    }
    return static_cast<int>(value & 0xFF);
}

bool Tokeniser::step(Token& token) {
    if (pos_ >= text_.length) {
        token = Token{0, true, text_.length};
        return true;
    }
    const int c = byte(pos_);
    // Tested before the extended flag and comments, so that spaces, "#" and "(?#" stay literal
    // while quoting.
    if (quoting_) {
        if (c == '\\' && byte(pos_ + 1) == 'E') {
            quoting_ = false;
            conversion_ = kNoConversion;
            pos_ += 2;
            return false;
        }
        int ch = c;
        if (conversion_ == kToLower && ch >= 'A' && ch <= 'Z') {
            ch += 'a' - 'A';
        } else if (conversion_ == kToUpper && ch >= 'a' && ch <= 'z') {
            ch -= 'a' - 'A';
        }
        return make(token, static_cast<unsigned char>(ch), false, 1);
    }
    if (extended_) {
        if (c == ' ' || (c >= '\t' && c <= '\r')) {
            ++pos_;
            return false;
        }
        if (c == '#') {
            // Stops before the line break, which the next step drops as white space.
            while (pos_ < text_.length && byte(pos_) != '\n' && byte(pos_) != '\r') {
                ++pos_;
            }
            return false;
        }
    }
    if (c == '(' && byte(pos_ + 1) == '?' && byte(pos_ + 2) == '#') {
        pos_ += 3;
        // The first ")" ends the comment; without one the rest of the pattern is skipped and the
        // next step gives the end token.
        while (pos_ < text_.length && byte(pos_) != ')') {
            ++pos_;
        }
        if (pos_ < text_.length) {
            ++pos_;
        }
        return false;
    }
    const unsigned char ch = static_cast<unsigned char>(c);
    // "}" is 125, the highest byte with a special reading.
    if (c > 125) {
        return make(token, ch, false, 1);
    }
    const bool inside = depth_ > 0;
    if (is_special_outside(c)) {
        return make(token, ch, !inside, 1);
    }
    switch (c) {
    case '-':
        return make(token, ch, inside, 1);
    case ':':
        return make(token, ch, last(1).is('['), 1);
    case '[':
        // A nested "[" counts only before ":". In "[[:alpha:]]" the depth goes 1, 2, then back to
        // 1 and 0 at the two closing brackets; in "[a[b]" the second "[" is plain and the "]"
        // closes the set.
        if (!inside || byte(pos_ + 1) == ':') {
            ++depth_;
            return make(token, ch, true, 1);
        }
        return make(token, ch, false, 1);
    case ']':
        if (inside) {
            --depth_;
            return make(token, ch, true, 1);
        }
        return make(token, ch, false, 1);
    case '^':
        if (!inside) {
            return make(token, ch, true, 1);
        }
        // Special just after the opening bracket, as in "[^a]", or after "[:", as in
        // "[[:^alpha:]]"; plain in "[a^]".
        return make(token, ch, last(1).is('[') || (last(1).is(':') && last(2).is('[')), 1);
    case '\\':
        return escape(token);
    default:
        return make(token, ch, false, 1);
    }
}

bool Tokeniser::escape(Token& token) {
    const int next = byte(pos_ + 1);
    if (next < 0) {
        return make(token, '\\', false, 1);
    }
    if (next >= '0' && next <= '9') {
        // Only the backslash is consumed, so "\12" gives a special backslash followed by plain "1"
        // and "2".
        return make(token, '\\', true, 1);
    }
    const bool inside = depth_ > 0;
    switch (next) {
    case 'A': case 'B': case 'D': case 'S': case 'W': case 'Z':
    case 'd': case 'g': case 'k': case 's': case 'w': case 'z':
        return make(token, static_cast<unsigned char>(next), true, 2);
    case 'G':
        if (inside) {
            pos_ += 2;
            return false;
        }
        return make(token, 'G', true, 2);
    case 'b':
        return inside ? make(token, 8, false, 2) : make(token, 'b', true, 2);
    case 'E':
        quoting_ = false;
        conversion_ = kNoConversion;
        pos_ += 2;
        return false;
    case 'Q':
        quoting_ = true;
        pos_ += 2;
        return false;
    case 'L':
    case 'U':
        // These quote as well as convert: "\UaB.\E" gives plain "A", "B" and ".".
        quoting_ = true;
        if (conversion_ == kNoConversion) {
            conversion_ = next == 'L' ? kToLower : kToUpper;
        }
        pos_ += 2;
        return false;
    case 'a': return make(token, 7, false, 2);
    case 'e': return make(token, 27, false, 2);
    case 'f': return make(token, 12, false, 2);
    case 'n': return make(token, 10, false, 2);
    case 'r': return make(token, 13, false, 2);
    case 't': return make(token, 9, false, 2);
    case 'v': return make(token, 11, false, 2);
    case 'x':
    case 'u': {
        int digits = 0;
        if (byte(pos_ + 2) == '{') {
            const int value = hex_value(pos_ + 3, 8, digits);
            int end = pos_ + 3 + digits;
            // Whatever stands between the digits and the brace is swallowed, and without a brace
            // so is the rest of the pattern. For "\x{41}" the token is 6 bytes long with value
            // 0x41.
            while (end < text_.length && byte(end) != '}') {
                ++end;
            }
            if (end < text_.length) {
                ++end;  // the closing brace belongs to the token
            }
            return make(token, static_cast<unsigned char>(value), false, end - pos_);
        }
        const int value = hex_value(pos_ + 2, next == 'x' ? 2 : 4, digits);
        // Without digits the letter stands for itself; with fewer than the maximum, those found
        // are used, so "\x4G" gives byte 4 and then "G".
        if (digits == 0) {
            return make(token, static_cast<unsigned char>(next), false, 2);
        }
        return make(token, static_cast<unsigned char>(value), false, 2 + digits);
    }
    default:
        return make(token, static_cast<unsigned char>(next), false, 2);
    }
}
