#pragma once
// The one code-page interface: the local code page (GBK, code page 936) and UTF-8, through
// iconv. Nothing fails: what cannot be converted becomes a replacement, and the walk goes on.
// Nothing is shared between threads (each keeps its own converters), so every function is safe
// on any thread.

#include <string>
#include <string_view>

namespace platform {

// GBK bytes to canonical UTF-8, every byte of the text (zero bytes too). A lead byte pairs
// only with a valid trail byte; a byte that starts no character becomes U+FFFD and the next
// byte is read on its own.
std::string gbk_to_utf8_text(std::string_view gbk);

// UTF-8 bytes to GBK, every byte of the text. A character GBK lacks (a 4-byte one among them)
// and a byte that starts no UTF-8 character each become the code page's default character "?".
std::string utf8_to_gbk_text(std::string_view utf8);

// Whether the bytes are well-formed UTF-8.
bool is_valid_utf8(std::string_view text);

} // namespace platform

// The converters under the names the system's code calls them by. The input is length bytes
// at s; a zero byte inside them ends the text there. A length of 0 or less gives the empty
// text.
void gbk_to_utf8(std::string& out, const char* s, int length);
void utf8_to_gbk(std::string& out, const char* s, int length);

// The same over a whole string (up to its first zero byte).
std::string gbk_to_utf8(const std::string& gbk);
std::string utf8_to_gbk(const std::string& utf8);

// A literal of our UTF-8 source files in the local code page, the form in which the
// system holds its own texts (messages, titles, log texts, record values).
inline std::string gbk_text(const char* utf8_literal) {
    return utf8_to_gbk(std::string(utf8_literal));
}
