#include "tests/fakes/assistant/qr_picture.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <zlib.h>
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

// Whether each pixel of the picture is dark, row by row from the top.
std::vector<bool> qr_pixels(const std::string& name) {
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
                seed = seed * 1103515245u + 12345u;
                dark = ((seed >> 16) & 1) != 0;
            }
            modules[y * kModules + x] = dark;
        }
    }
    std::vector<bool> pixels(kSide * kSide);
    for (int row = 0; row < kSide; ++row) {
        for (int column = 0; column < kSide; ++column) {
            int mx = column / kScale - kQuiet;
            int my = row / kScale - kQuiet;
            pixels[row * kSide + column] = mx >= 0 && my >= 0 && mx < kModules &&
                                           my < kModules && modules[my * kModules + mx];
        }
    }
    return pixels;
}

void put_be(std::string& out, uint32_t value) {
    for (int i = 3; i >= 0; --i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

void put_chunk(std::string& out, const char* type, const std::string& data) {
    std::string typed = std::string(type, 4) + data;
    put_be(out, static_cast<uint32_t>(data.size()));
    out += typed;
    put_be(out, static_cast<uint32_t>(
                    crc32(0, reinterpret_cast<const Bytef*>(typed.data()), typed.size())));
}

}  // namespace

std::string qr_picture(const std::string& name) {
    const std::vector<bool> dark = qr_pixels(name);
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
            line.append(3, dark[row * kSide + column] ? 0 : static_cast<char>(0xFF));
        }
        line.resize(row_bytes, 0);
        out += line;
    }
    return out;
}

std::string qr_picture_png(const std::string& name) {
    const std::vector<bool> dark = qr_pixels(name);
    std::string raw;  // filter byte 0, then one grey byte a pixel
    for (int row = 0; row < kSide; ++row) {
        raw += '\0';
        for (int column = 0; column < kSide; ++column) {
            raw += dark[row * kSide + column] ? '\0' : static_cast<char>(0xFF);
        }
    }
    uLongf packed_size = compressBound(raw.size());
    std::string packed(packed_size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
             reinterpret_cast<const Bytef*>(raw.data()), raw.size());
    packed.resize(packed_size);
    std::string header;
    put_be(header, kSide);
    put_be(header, kSide);
    header += std::string("\x08\x00\x00\x00\x00", 5);  // 8-bit grey
    std::string out("\x89PNG\r\n\x1a\n", 8);
    put_chunk(out, "IHDR", header);
    put_chunk(out, "IDAT", packed);
    put_chunk(out, "IEND", "");
    return out;
}

std::string qr_picture_jpeg(const std::string& name) {
    const std::vector<bool> dark = qr_pixels(name);
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr error{};
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = kSide;
    cinfo.image_height = kSide;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> line(kSide * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        const int row = static_cast<int>(cinfo.next_scanline);
        for (int column = 0; column < kSide; ++column) {
            const unsigned char value = dark[row * kSide + column] ? 0 : 0xFF;
            line[column * 3] = line[column * 3 + 1] = line[column * 3 + 2] = value;
        }
        JSAMPROW rows[1] = {line.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::string out(reinterpret_cast<char*>(buffer), size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

}  // namespace fakeassist
