#pragma once
// A non-owning view of pattern bytes.

#include <cstring>

struct PatternText {
    const unsigned char* data = nullptr;
    int length = 0;

    PatternText() = default;
    PatternText(const char* text, int size)
        : data(reinterpret_cast<const unsigned char*>(text)), length(size < 0 ? 0 : size) {}
    // The bytes before the terminator; 0 for a null text.
    explicit PatternText(const char* text)
        : PatternText(text, text ? static_cast<int>(std::strlen(text)) : 0) {}
};
