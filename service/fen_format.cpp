/*
 * Turns fen into yuan text in two ways: by number, where read_int parses and saturates and
 * format_fen divides by 100, and by characters, where fen_text_as_yuan only places a point. The
 * two differ on odd input: "-5" gives "0.00" by number but "0.-5" by characters.
 */
#include "service/fen_format.h"

#include <climits>

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// atoi's reading with saturation instead of undefined overflow.
int read_int(const char* s) {
    while (is_blank(*s)) {
        ++s;
    }
    bool negative = false;
    if (*s == '+' || *s == '-') {
        negative = *s == '-';
        ++s;
    }
    // Accumulated as a negative number: its range reaches INT_MIN.
    long long value = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        value = value * 10 - (*s - '0');
        // Tested after each digit, so value stops soon after passing INT_MIN and the long long
        // cannot overflow, however many digits follow.
        if (value < INT_MIN) {
            return negative ? INT_MIN : INT_MAX;
        }
    }
    if (negative) {
        return static_cast<int>(value);
    }
    // An unsigned 2147483648 arrives here as exactly INT_MIN, which has no positive int, so it
    // becomes INT_MAX.
    return value < -INT_MAX ? INT_MAX : static_cast<int>(-value);
}

} // namespace

CString format_fen(int fen) {
    if (fen <= 0) {
        return CString("0.00");
    }
    CString text;
    const int yuan = fen / 100;
    const int rest = fen % 100;
    if (rest >= 10) {
        text.Format("%d.%d", yuan, rest);
    } else {
        text.Format("%d.0%d", yuan, rest);
    }
    return text;
}

CString format_fen_text(const CString& fen) {
    return format_fen(read_int(fen.GetString()));
}

int fen_value(const std::string& fen) {
    return read_int(fen.c_str());
}

std::string fen_text_as_yuan(const std::string& fen) {
    if (fen.empty()) {
        return "0.00";
    }
    if (fen.size() == 1) {
        return "0.0" + fen;
    }
    if (fen.size() == 2) {
        return "0." + fen;
    }
    return fen.substr(0, fen.size() - 2) + "." + fen.substr(fen.size() - 2);
}
