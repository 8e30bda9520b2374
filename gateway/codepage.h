#pragma once
// The library's two code-page converters: the local code page (GBK) to UTF-8 and back.
// The input is length bytes at s; a zero byte inside them ends the text there. A length
// of 0 or less gives the empty text. Safe on any thread.

#include <string>

void gbk_to_utf8(std::string& out, const char* s, int length);
void utf8_to_gbk(std::string& out, const char* s, int length);

// Convenience forms over a whole string (up to its first zero byte).
std::string gbk_to_utf8(const std::string& gbk);
std::string utf8_to_gbk(const std::string& utf8);

// A literal of our UTF-8 source files in the local code page, the form in which the
// system holds its own texts (messages, titles, log texts, record values).
inline std::string gbk_text(const char* utf8_literal) {
    return utf8_to_gbk(std::string(utf8_literal));
}
