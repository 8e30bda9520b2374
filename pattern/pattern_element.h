#pragma once
// The match element: one node of a compiled pattern's tree.

#include <cstdint>

struct MatchContext;

// A set of byte values, for elements that test exactly one byte.
struct ByteClass {
    std::uint64_t bits[4] = {0, 0, 0, 0};

    bool has(int byte) const { return (bits[byte >> 6] >> (byte & 63)) & 1u; }
    void add(int byte) { bits[byte >> 6] |= std::uint64_t{1} << (byte & 63); }
};

class PatternElement {
public:
    PatternElement() = default;
    PatternElement(const PatternElement&) = delete;
    PatternElement& operator=(const PatternElement&) = delete;

    // Tries to match at the context's position: 1 with the position past what matched (before
    // it, right to left) and the element's state on the backtrack stack; 0 with the context as
    // it was.
    virtual int match(MatchContext& context) const = 0;
    // Only after this element's last match or match_next gave 1 and everything that ran later
    // was undone: pops its state and finds the next way to match from the same start; 0 leaves
    // the context as it was before the first match.
    virtual int match_next(MatchContext& context) const = 0;
    virtual ~PatternElement() = default;

    // Non-null when the element matches exactly one byte out of a fixed set and keeps no
    // state, so that repeats of it can run as plain byte loops.
    const ByteClass* single_byte() const { return single_byte_; }
    bool backwards() const { return backwards_; }

protected:
    const ByteClass* single_byte_ = nullptr;
    bool backwards_ = false;
};
