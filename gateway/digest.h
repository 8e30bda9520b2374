#pragma once
// Base64 and the digests under every signature and MAC of the gateway protocol.
// Results are owning strings; zero bytes inside them are kept.

#include <string>

// Standard alphabet with "=" padding. Without line breaks: one line of 4*ceil(n/3)
// characters; with them: a line feed after every 64 characters and after the last line.
std::string base64_encode(const unsigned char* data, int length, bool line_breaks);
inline std::string base64_encode(const std::string& data, bool line_breaks = false) {
    return base64_encode(reinterpret_cast<const unsigned char*>(data.data()),
                         static_cast<int>(data.size()), line_breaks);
}

// The text's length of bytes (at least one), the decoded value first and zeros after it,
// so a decoded text always ends in a zero. What is not valid Base64 decodes to fewer
// bytes (perhaps none). decoded_length, when given, receives the decoded byte count.
std::string base64_decode(const char* text, int length, bool line_breaks,
                          int* decoded_length = nullptr);

// The 20-byte SHA-1 digest of the text up to its first zero, followed by one zero byte.
std::string sha1_digest(const char* text);
// The 16-byte MD5 digest of every byte of the text, zero bytes included.
std::string md5_digest(std::string text);
// base64_encode of md5_digest(text), without line breaks: 24 characters.
std::string md5_base64(std::string text);
