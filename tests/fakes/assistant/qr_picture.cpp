/*
 * Builds an uncompressed BMP in memory whose pattern depends only on the name. A hash of the name
 * seeds a simple number generator that fills the module grid wherever in_finder does not claim the
 * spot; the grid is then scaled up, framed in white and written behind a 54-byte header.
 */
#include "tests/fakes/assistant/qr_picture.h"

#include <cstdint>
#include <vector>

namespace fakeassist {
namespace {

constexpr int kModules = 25;
constexpr int kQuiet = 2;
constexpr int kScale = 4;
constexpr int kSide = (kModules + 2 * kQuiet) * kScale;

// Lowest byte first, as BMP requires: 54 in 4 bytes becomes 36 00 00 00 in hex.
void put_le(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// Dark border, light gap, dark 3 x 3 core. Outside the 7 x 7 square, dark is left untouched.
bool in_finder(int x, int y, int fx, int fy, bool* dark) {
    int dx = x - fx;
    int dy = y - fy;
    if (dx < 0 || dy < 0 || dx > 6 || dy > 6) {
        return false;
    }
    bool ring = dx == 0 || dy == 0 || dx == 6 || dy == 6;
    bool core = dx >= 2 && dx <= 4 && dy >= 2 && dy <= 4;
    *dark = ring || core;
    return true;
}

}  // namespace

std::string qr_picture(const std::string& name) {
    uint32_t seed = 2166136261u;  // FNV-1a over the name
    for (unsigned char c : name) {
        seed = (seed ^ c) * 16777619u;
    }
    std::vector<bool> modules(kModules * kModules);
    for (int y = 0; y < kModules; ++y) {
        for (int x = 0; x < kModules; ++x) {
            bool dark = false;
            if (!in_finder(x, y, 0, 0, &dark) && !in_finder(x, y, kModules - 7, 0, &dark) &&
                !in_finder(x, y, 0, kModules - 7, &dark)) {
                // Steps only outside the finders. The lowest bit of such a generator merely
                // alternates, so bit 16 is used.
                seed = seed * 1103515245u + 12345u;
                dark = ((seed >> 16) & 1) != 0;
            }
            modules[y * kModules + x] = dark;
        }
    }
    // BMP rows are padded to multiples of 4 bytes; 116 * 3 = 348 needs no padding.
    int row_bytes = (kSide * 3 + 3) / 4 * 4;
    uint32_t pixels = static_cast<uint32_t>(row_bytes * kSide);
    std::string out = "BM";
    put_le(out, 54 + pixels, 4);
    put_le(out, 0, 4);
    put_le(out, 54, 4);
    put_le(out, 40, 4);
    put_le(out, kSide, 4);
    put_le(out, kSide, 4);
    put_le(out, 1, 2);
    put_le(out, 24, 2);
    put_le(out, 0, 4);
    put_le(out, pixels, 4);
    put_le(out, 2835, 4);
    put_le(out, 2835, 4);
    put_le(out, 0, 4);
    put_le(out, 0, 4);
    for (int row = kSide - 1; row >= 0; --row) {  // bottom-up
        std::string line;
        for (int column = 0; column < kSide; ++column) {
            // Columns 0 to 7 give -2 and -1, the quiet zone; column 8 is module 0 and column 108
            // gives 25, outside again.
            int mx = column / kScale - kQuiet;
            int my = row / kScale - kQuiet;
            bool dark = mx >= 0 && my >= 0 && mx < kModules && my < kModules &&
                        modules[my * kModules + mx];
            char value = dark ? 0 : static_cast<char>(0xFF);
            line.append(3, value);
        }
        line.resize(row_bytes, 0);
        out += line;
    }
    return out;
}

}  // namespace fakeassist
