/*
 * Builds a one-colour JPEG in memory from a name, without an image library. The name is hashed to
 * a colour, the colour is converted to YCbCr, the header segments are appended in order, and
 * BitWriter then adds the Huffman-coded blocks to the same string. The output depends on the name
 * alone, so equal names give equal bytes.
 */
#include "tests/fakes/gateway/jpeg_logo.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace fakegw {
namespace {

// Must stay a multiple of 8: the block count comes from kSide / 8, and no partial block is
// written.
constexpr int kSide = 16;
// Cancels the factor 8 of a flat block, so the coded DC value is simply the sample minus 128.
constexpr int kDcQuant = 8;

// Standard luminance DC table (lengths 1..16, then the categories 0..11).
const uint8_t kDcBits[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
// Every block is flat, so the only AC symbol ever written is end-of-block (0x00), one bit long.
const uint8_t kAcBits[16] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

class BitWriter {
public:
    explicit BitWriter(std::string* out) : out_(out) {}
    void put(uint32_t bits, int count) {
        for (int i = count - 1; i >= 0; --i) {
            acc_ = static_cast<uint8_t>((acc_ << 1) | ((bits >> i) & 1));
            if (++filled_ == 8) {
                emit();
            }
        }
    }
    // Has to run before the end marker is appended, or the last bits stay behind in acc_. On a
    // byte boundary it adds nothing.
    void flush() {
        while (filled_ != 0) {
            put(1, 1);  // pad with one bits
        }
    }

private:
    void emit() {
        *out_ += static_cast<char>(acc_);
        // Inside scan data 0xFF would start a marker; the zero after it tells a decoder that it is
        // data.
        if (acc_ == 0xFF) {
            *out_ += '\0';  // byte stuffing
        }
        acc_ = 0;
        filled_ = 0;
    }
    std::string* out_;
    uint8_t acc_ = 0;
    int filled_ = 0;
};

void put16(std::string* out, int value) {
    *out += static_cast<char>((value >> 8) & 0xFF);
    *out += static_cast<char>(value & 0xFF);
}

void marker(std::string* out, uint8_t code) {
    *out += static_cast<char>(0xFF);
    *out += static_cast<char>(code);
}

// Bits needed for the magnitude: 0 gives 0, 5 gives 3, and -128 gives 8, the largest that occurs
// here.
int category(int value) {
    int magnitude = std::abs(value);
    int bits = 0;
    while (magnitude > 0) {
        ++bits;
        magnitude >>= 1;
    }
    return bits;
}

// Canonical Huffman code of the DC category.
void dc_code(int cat, uint32_t* code, int* length) {
    // Codes count up within a length and double on the step to the next: category 0 is 00,
    // categories 1 to 5 are 010 to 110, category 6 is 1110.
    uint32_t next = 0;
    int symbol = 0;
    for (int len = 1; len <= 16; ++len) {
        for (int k = 0; k < kDcBits[len - 1]; ++k, ++symbol) {
            if (symbol == cat) {
                *code = next;
                *length = len;
                return;
            }
            ++next;
        }
        next <<= 1;
    }
}

// Pure blue gives Cb = 255.5, which rounds to 256, so the upper clamp is really needed.
int clamp_byte(double v) {
    int i = static_cast<int>(v + 0.5);
    return i < 0 ? 0 : (i > 255 ? 255 : i);
}

}  // namespace

std::string logo_jpeg(const std::string& name) {
    uint32_t hash = 2166136261u;
    for (char c : name) {
        hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
    }
    double r = hash & 0xFF;
    double g = (hash >> 8) & 0xFF;
    double b = (hash >> 16) & 0xFF;
    int ycc[3] = {clamp_byte(0.299 * r + 0.587 * g + 0.114 * b),
                  clamp_byte(128 - 0.168736 * r - 0.331264 * g + 0.5 * b),
                  clamp_byte(128 + 0.5 * r - 0.418688 * g - 0.081312 * b)};

    std::string out;
    marker(&out, 0xD8);
    marker(&out, 0xE0);
    out += std::string("\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 16);
    marker(&out, 0xDB);
    put16(&out, 67);
    out += '\0';
    out += std::string(64, static_cast<char>(kDcQuant));
    marker(&out, 0xC0);
    put16(&out, 17);
    out += static_cast<char>(8);
    put16(&out, kSide);
    put16(&out, kSide);
    out += static_cast<char>(3);
    for (int c = 1; c <= 3; ++c) {
        out += static_cast<char>(c);
        out += static_cast<char>(0x11);
        out += '\0';
    }
    marker(&out, 0xC4);
    // Length field, table id, 16 counts and 12 symbols; the 12 must equal the sum of kDcBits.
    put16(&out, 2 + 1 + 16 + 12);
    out += '\0';
    out += std::string(reinterpret_cast<const char*>(kDcBits), 16);
    for (int v = 0; v < 12; ++v) {
        out += static_cast<char>(v);
    }
    marker(&out, 0xC4);
    put16(&out, 2 + 1 + 16 + 1);
    out += static_cast<char>(0x10);
    out += std::string(reinterpret_cast<const char*>(kAcBits), 16);
    out += '\0';
    marker(&out, 0xDA);
    put16(&out, 12);
    out += static_cast<char>(3);
    for (int c = 1; c <= 3; ++c) {
        out += static_cast<char>(c);
        out += '\0';
    }
    out += std::string("\x00\x3F\x00", 3);

    // A flat 8 x 8 block of level-shifted value s has the DC coefficient 8 s.
    int dc[3];
    for (int c = 0; c < 3; ++c) {
        dc[c] = (8 * (ycc[c] - 128)) / kDcQuant;
    }
    BitWriter bits(&out);
    int previous[3] = {0, 0, 0};
    const int blocks = (kSide / 8) * (kSide / 8);
    for (int block = 0; block < blocks; ++block) {
        for (int c = 0; c < 3; ++c) {
            int diff = dc[c] - previous[c];
            // Only the first block carries the colour; later ones have difference 0.
            previous[c] = dc[c];
            int cat = category(diff);
            uint32_t code = 0;
            int length = 0;
            dc_code(cat, &code, &length);
            bits.put(code, length);
            if (cat > 0) {
                // A negative difference is stored as diff + 2^cat - 1: Y = 100 gives diff -28,
                // category 5, and extra bits of value 3.
                uint32_t extra = diff >= 0 ? static_cast<uint32_t>(diff)
                                           : static_cast<uint32_t>(diff + (1 << cat) - 1);
                bits.put(extra, cat);
            }
            bits.put(0, 1);  // end of block
        }
    }
    bits.flush();
    marker(&out, 0xD9);
    return out;
}

}  // namespace fakegw
