/*
 * Hands text to the platform's GBK and UTF-8 converters after cutting it at its first zero byte.
 * The string forms go through the pointer forms, so the same cut applies to both.
 */
#include "gateway/codepage.h"

#include <cstring>

#include "platform/codepage.h"

namespace {

std::string_view up_to_zero(const char* s, int length) {
    if (!s || length <= 0) {
        return {};
    }
    // The search stays within length, so the input needs no terminator; five bytes with a zero
    // third give two.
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
