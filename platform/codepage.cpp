#include "platform/codepage.h"

#include <cerrno>
#include <iconv.h>

namespace platform {
namespace {

constexpr char kGbkDefaultChar = '?';
constexpr const char* kUtf8Replacement = "\xEF\xBF\xBD";

// One conversion descriptor per call: iconv_t carries shift state and must not be shared
// between threads, and the sign-in worker converts while the UI thread does.
class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv() {
        if (ok()) {
            iconv_close(cd_);
        }
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts as much as it can; returns errno of the stop (0 when all input was taken).
    int convert(const char*& in, size_t& in_left, std::string& out) {
        char buffer[1024];
        while (in_left > 0) {
            char* in_ptr = const_cast<char*>(in);
            char* out_ptr = buffer;
            size_t out_left = sizeof buffer;
            size_t r = iconv(cd_, &in_ptr, &in_left, &out_ptr, &out_left);
            out.append(buffer, sizeof buffer - out_left);
            in = in_ptr;
            if (r == static_cast<size_t>(-1) && errno != E2BIG) {
                return errno;
            }
        }
        return 0;
    }

private:
    iconv_t cd_;
};

bool is_gbk_lead(unsigned char b) { return b >= 0x81 && b <= 0xFE; }
bool is_gbk_trail(unsigned char b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }

// Length of the well-formed UTF-8 sequence at text[0], or 0 when none starts there.
size_t utf8_sequence_length(const unsigned char* s, size_t n) {
    if (n == 0) {
        return 0;
    }
    unsigned char b = s[0];
    size_t len;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b < 0x80) {
        return 1;
    } else if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        if (b == 0xE0) {
            lo = 0xA0;
        } else if (b == 0xED) {
            hi = 0x9F; // no surrogates
        }
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        if (b == 0xF0) {
            lo = 0x90;
        } else if (b == 0xF4) {
            hi = 0x8F;
        }
    } else {
        return 0;
    }
    if (n < len || s[1] < lo || s[1] > hi) {
        return 0;
    }
    for (size_t i = 2; i < len; ++i) {
        if (s[i] < 0x80 || s[i] > 0xBF) {
            return 0;
        }
    }
    return len;
}

} // namespace

std::string gbk_to_utf8_text(std::string_view gbk) {
    std::string out;
    out.reserve(gbk.size() * 3 / 2 + 1);
    Iconv cd("UTF-8", "GBK");
    const char* in = gbk.data();
    size_t left = gbk.size();
    while (left > 0) {
        if (!cd.ok() || cd.convert(in, left, out) != 0) {
            // Stopped on a byte that starts no character (or a truncated pair at the end):
            // a valid lead/trail pair that GBK leaves unmapped is skipped whole, anything
            // else one byte, so an ASCII byte after a stray lead byte survives.
            const auto* s = reinterpret_cast<const unsigned char*>(in);
            size_t skip = (left >= 2 && is_gbk_lead(s[0]) && is_gbk_trail(s[1])) ? 2 : 1;
            out += kUtf8Replacement;
            in += skip;
            left -= skip;
        }
    }
    return out;
}

std::string utf8_to_gbk_text(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    Iconv cd("GBK", "UTF-8");
    const char* in = utf8.data();
    size_t left = utf8.size();
    while (left > 0) {
        if (!cd.ok() || cd.convert(in, left, out) != 0) {
            // Either no UTF-8 character starts here or GBK lacks the one that does.
            size_t len = utf8_sequence_length(reinterpret_cast<const unsigned char*>(in), left);
            size_t skip = len == 0 ? 1 : len;
            out += kGbkDefaultChar;
            in += skip;
            left -= skip;
        }
    }
    return out;
}

bool is_valid_utf8(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size();
    for (size_t i = 0; i < n;) {
        size_t len = utf8_sequence_length(s + i, n - i);
        if (len == 0) {
            return false;
        }
        i += len;
    }
    return true;
}

} // namespace platform
