#include "platform/codepage.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {
namespace {

constexpr char kGbkDefaultChar = '?';
constexpr const char* kUtf8Replacement = "\xEF\xBF\xBD";

// A conversion descriptor. iconv_t carries shift state and must not be shared between
// threads (the sign-in worker converts while the UI thread does): see ConverterPool.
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

    // Back to the initial state, so that a text never depends on the one before it.
    void restart() {
        if (ok()) {
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
    }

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

// Converters opened once and lent out: opening one costs more than converting a reply's
// member, and every reply converts dozens. The pool is process-wide, not thread_local: a
// thread_local object with a destructor keeps the shared library from unloading (the C
// library holds it loaded while any thread could still run that destructor), and at exit it
// goes before the handlers that still convert.
enum Direction { kGbkToUtf8, kUtf8ToGbk };

class ConverterPool {
public:
    std::unique_ptr<Iconv> take(Direction direction) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto& spares = spares_[direction];
            if (!spares.empty()) {
                std::unique_ptr<Iconv> cd = std::move(spares.back());
                spares.pop_back();
                cd->restart();
                return cd;
            }
        }
        return direction == kGbkToUtf8 ? std::make_unique<Iconv>("UTF-8", "GBK")
                                       : std::make_unique<Iconv>("GBK", "UTF-8");
    }
    void give_back(Direction direction, std::unique_ptr<Iconv> cd) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto& spares = spares_[direction];
        if (cd->ok() && spares.size() < kKept) {
            spares.push_back(std::move(cd));
        }
    }

private:
    static constexpr size_t kKept = 4; // as many as threads convert at once
    std::mutex mutex_;
    std::vector<std::unique_ptr<Iconv>> spares_[2];
};

ConverterPool& converter_pool() {
    static ConverterPool pool;
    return pool;
}

// One converter for the length of one text; back to the pool afterwards.
class LentConverter {
public:
    explicit LentConverter(Direction direction)
        : direction_(direction), cd_(converter_pool().take(direction)) {}
    ~LentConverter() { converter_pool().give_back(direction_, std::move(cd_)); }
    LentConverter(const LentConverter&) = delete;
    LentConverter& operator=(const LentConverter&) = delete;
    Iconv& operator*() { return *cd_; }

private:
    Direction direction_;
    std::unique_ptr<Iconv> cd_;
};

bool is_gbk_lead(unsigned char b) { return b >= 0x81 && b <= 0xFE; }
bool is_gbk_trail(unsigned char b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }

// How the UTF-8 sequence at s[0] reads: its full length when it is well formed (complete
// is true), else the length of its longest valid beginning, at least 1, which counts as
// one broken character (a truncated sequence is one replacement, not one per byte).
size_t utf8_sequence(const unsigned char* s, size_t n, bool& complete) {
    complete = false;
    if (n == 0) {
        return 0;
    }
    unsigned char b = s[0];
    size_t len;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b < 0x80) {
        complete = true;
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
        return 1;
    }
    size_t i = 1;
    for (; i < len && i < n; ++i) {
        unsigned char first_lo = i == 1 ? lo : 0x80, first_hi = i == 1 ? hi : 0xBF;
        if (s[i] < first_lo || s[i] > first_hi) {
            return i;
        }
    }
    complete = i == len;
    return i;
}

bool is_ascii(std::string_view text) {
    for (unsigned char c : text) {
        if (c >= 0x80) {
            return false;
        }
    }
    return true;
}

} // namespace

// The code pages agree on ASCII, which is nearly every text: no converter is opened then.
std::string gbk_to_utf8_text(std::string_view gbk) {
    if (is_ascii(gbk)) {
        return std::string(gbk);
    }
    std::string out;
    out.reserve(gbk.size() * 3 / 2 + 1);
    LentConverter lent(kGbkToUtf8);
    Iconv& cd = *lent;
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
    if (is_ascii(utf8)) {
        return std::string(utf8);
    }
    std::string out;
    out.reserve(utf8.size());
    LentConverter lent(kUtf8ToGbk);
    Iconv& cd = *lent;
    const char* in = utf8.data();
    size_t left = utf8.size();
    while (left > 0) {
        if (!cd.ok() || cd.convert(in, left, out) != 0) {
            // Either no UTF-8 character starts here or GBK lacks the one that does.
            bool complete = false;
            size_t skip =
                utf8_sequence(reinterpret_cast<const unsigned char*>(in), left, complete);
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
        bool complete = false;
        i += utf8_sequence(s + i, n - i, complete);
        if (!complete) {
            return false;
        }
    }
    return true;
}

} // namespace platform

namespace {

std::string_view up_to_zero(const char* s, int length) {
    if (!s || length <= 0) {
        return {};
    }
    const void* zero = std::memchr(s, 0, static_cast<size_t>(length));
    size_t n = zero ? static_cast<size_t>(static_cast<const char*>(zero) - s)
                    : static_cast<size_t>(length);
    return std::string_view(s, n);
}

} // namespace

void gbk_to_utf8(std::string& out, const char* s, int length) {
    out = platform::gbk_to_utf8_text(up_to_zero(s, length));
}

void utf8_to_gbk(std::string& out, const char* s, int length) {
    out = platform::utf8_to_gbk_text(up_to_zero(s, length));
}

std::string gbk_to_utf8(const std::string& gbk) {
    std::string out;
    gbk_to_utf8(out, gbk.data(), static_cast<int>(gbk.size()));
    return out;
}

std::string utf8_to_gbk(const std::string& utf8) {
    std::string out;
    utf8_to_gbk(out, utf8.data(), static_cast<int>(utf8.size()));
    return out;
}
