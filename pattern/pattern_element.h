#pragma once
// The match element: one node of a compiled pattern's tree.

#include <cstdint>

#include "pattern/buffer.h"

struct MatchContext;
class AutomatonBuilder;
struct AutomatonFragment;

// A set of byte values, for elements that test exactly one byte.
struct ByteClass {
    std::uint64_t bits[4] = {0, 0, 0, 0};

    bool has(int byte) const { return (bits[byte >> 6] >> (byte & 63)) & 1u; }
    void add(int byte) { bits[byte >> 6] |= std::uint64_t{1} << (byte & 63); }
    // Every byte from first to last (unsigned), a word at a time.
    void add_range(int first, int last) {
        for (int w = first >> 6; w <= (last >> 6); ++w) {
            const int lo = w * 64 > first ? 0 : first - w * 64;
            const int hi = w * 64 + 63 < last ? 63 : last - w * 64;
            const std::uint64_t up_to_hi =
                hi == 63 ? ~std::uint64_t{0} : (std::uint64_t{1} << (hi + 1)) - 1;
            bits[w] |= up_to_hi & ~((std::uint64_t{1} << lo) - 1);
        }
    }
    void add_all(const ByteClass& other) {
        for (int w = 0; w < 4; ++w) {
            bits[w] |= other.bits[w];
        }
    }
    static ByteClass every_byte() {
        ByteClass all;
        for (auto& word : all.bits) {
            word = ~std::uint64_t{0};
        }
        return all;
    }
};

class PatternElement;

// A list of elements as the parser collects them (sequence parts, alternatives).
using ElementList = Buffer<const PatternElement*, 4>;

// A list that an element holds. Its entries live in the compiled rule's arena, like the
// elements themselves.
template <typename T>
struct ArenaList {
    const T* items = nullptr;
    int count = 0;

    int size() const { return count; }
    bool empty() const { return count == 0; }
    const T& operator[](int i) const { return items[i]; }
    const T* data() const { return items; }
};
using ElementSpan = ArenaList<const PatternElement*>;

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
    // Describes the element to the rule's position automaton (pattern/position_automaton.h);
    // false when the automaton cannot stand in for it, which is the case for every element
    // that does not say otherwise.
    virtual bool add_to_automaton(AutomatonBuilder&, AutomatonFragment&) const { return false; }

    // Whether the element holds memory of its own (a name) and must be destroyed with the
    // compiled rule; the others are given back with the arena as they stand.
    static constexpr bool kOwnsMemory = false;

    // Non-null when the element matches exactly one byte out of a fixed set and keeps no
    // state, so that repeats of it can run as plain byte loops.
    const ByteClass* single_byte() const { return single_byte_; }
    bool backwards() const { return backwards_; }
    // The fewest bytes any way of matching consumes, kUnknownLength when that cannot be told
    // (a recursion may even move back); lets a text that is too short fail at once.
    int min_length() const { return min_length_; }
    // Reading left to right: the bytes that the first byte a match consumes can be, and
    // whether a match may consume nothing before it; lets a text fail at its first byte.
    const ByteClass& first_bytes() const { return first_bytes_; }
    bool may_start_empty() const { return may_start_empty_; }

    static constexpr int kUnknownLength = -1;
    static int sum_of_lengths(int a, int b) {
        if (a < 0 || b < 0) {
            return kUnknownLength;
        }
        const long long sum = static_cast<long long>(a) + b;
        return sum > kLengthCap ? kLengthCap : static_cast<int>(sum);
    }
    static int times_length(int a, int count) {
        if (a < 0) {
            return kUnknownLength;
        }
        const long long product = static_cast<long long>(a) * count;
        return product > kLengthCap ? kLengthCap : static_cast<int>(product);
    }
    static int least_length(int a, int b) {
        if (a < 0 || b < 0) {
            return kUnknownLength;
        }
        return a < b ? a : b;
    }

protected:
    static constexpr int kLengthCap = 1 << 30;

    const ByteClass* single_byte_ = nullptr;
    bool backwards_ = false;
    int min_length_ = 0;
    ByteClass first_bytes_;
    bool may_start_empty_ = true;  // elements that consume nothing leave first_bytes_ empty
};
