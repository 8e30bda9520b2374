#pragma once
// Conversion between the local code page (GBK, code page 936) and UTF-8, through iconv.
// Never fails: what cannot be converted becomes a replacement, and the walk goes on.

#include <string>
#include <string_view>

namespace platform {

// GBK bytes to canonical UTF-8. A lead byte pairs only with a valid trail byte; a byte
// that starts no character becomes U+FFFD and the next byte is read on its own.
std::string gbk_to_utf8_text(std::string_view gbk);

// UTF-8 bytes to GBK. A character GBK lacks (a 4-byte one among them) and a byte that
// starts no UTF-8 character each become the code page's default character "?".
std::string utf8_to_gbk_text(std::string_view utf8);

// Whether the bytes are well-formed UTF-8.
bool is_valid_utf8(std::string_view text);

} // namespace platform
