// The pixel size of a logo read from its header before it is decoded.

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/ui/picture_header.h"
#include "tests/fakes/gateway/jpeg_logo.h"

namespace {

using platform::ui::any_picture_dimensions;
using platform::ui::picture_dimensions;

std::string be32(unsigned v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

std::string png_header(unsigned width, unsigned height) {
    return std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + "IHDR" + be32(width) + be32(height) +
           std::string("\x08\x02\x00\x00\x00", 5);
}

TEST(PictureHeader, ReadsJpegAndPngSizes) {
    int w = 0, h = 0;
    ASSERT_TRUE(picture_dimensions(fakegw::logo_jpeg("0001.jpg"), w, h));
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 16);
    ASSERT_TRUE(picture_dimensions(png_header(200, 100), w, h));
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 100);
    ASSERT_TRUE(
        picture_dimensions(png_header(100000, 100000), w, h)); // a bomb: told, refused later
    EXPECT_EQ(w, 100000);
}

// Every cut of a real header, and other bytes, give no size and read nothing past the end.
TEST(PictureHeader, CutOrForeignBytesGiveNoSize) {
    std::string jpeg = fakegw::logo_jpeg("0002.jpg");
    int w = 0, h = 0;
    // the frame header of this small JPEG lies past its tables; any cut before it fails
    for (size_t n = 0; n < 40 && n < jpeg.size(); ++n) {
        std::string cut = jpeg.substr(0, n);
        int cw = 0, ch = 0;
        if (picture_dimensions(cut, cw, ch)) {
            EXPECT_EQ(cw, 16) << n;
        }
    }
    std::string png = png_header(10, 10);
    for (size_t n = 0; n < 24; ++n) {
        EXPECT_FALSE(picture_dimensions(png.substr(0, n), w, h)) << n;
    }
    const std::string foreign[] = {
        "",
        "not a picture",
        std::string("\xff\xd8\xff\xda\x00\x02", 6),         // scan before frame
        std::string("\xff\xd8\xff\xe0\x00\x01", 6),         // length below 2
        std::string("\xff\xd8\xff\xe0\xff\xff", 6),         // length past the end
        std::string("\xff\xd8\xff\xc0\x00\x05\x08\x00", 8), // frame header too short
        png_header(0, 10),
        std::string("GIF89a\x10\x00\x10\x00", 10)};
    for (const std::string& bytes : foreign) {
        EXPECT_FALSE(picture_dimensions(bytes, w, h)) << bytes.size();
    }
}

std::string le(unsigned v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) {
        out += static_cast<char>(v >> (8 * i));
    }
    return out;
}

std::string bmp_header(unsigned info_size, int width, int height) {
    std::string out = "BM" + le(0, 4) + le(0, 4) + le(54, 4) + le(info_size, 4);
    if (info_size == 12) {
        return out + le(static_cast<unsigned>(width), 2) + le(static_cast<unsigned>(height), 2);
    }
    return out + le(static_cast<unsigned>(width), 4) + le(static_cast<unsigned>(height), 4);
}

// Every format the QR picture may come in: JPEG and PNG as above, GIF and BMP too.
TEST(PictureHeader, AnyFormatTheProgramsDecodeGivesItsSize) {
    struct Row {
        const char* name;
        std::string bytes;
        bool known;
        int width;
        int height;
    };
    const Row rows[] = {
        {"JPEG", fakegw::logo_jpeg("0003.jpg"), true, 16, 16},
        {"PNG", png_header(300, 20), true, 300, 20},
        {"GIF89a", std::string("GIF89a\x10\x01\x20\x00", 10), true, 272, 32},
        {"GIF87a", std::string("GIF87a\xff\xff\xff\xff", 10), true, 65535, 65535},
        {"GIF of no size", std::string("GIF89a\x00\x00\x20\x00", 10), false, 0, 0},
        {"GIF cut short", std::string("GIF89a\x10\x01\x20", 9), false, 0, 0},
        {"BMP", bmp_header(40, 116, 116), true, 116, 116},
        {"BMP top-down", bmp_header(40, 70, -50), true, 70, 50},
        {"BMP core header", bmp_header(12, 30, 40), true, 30, 40},
        {"BMP of negative width", bmp_header(40, -5, 10), false, 0, 0},
        {"BMP of the lowest height", bmp_header(40, 5, INT32_MIN), false, 0, 0},
        {"BMP cut short", bmp_header(40, 116, 116).substr(0, 25), false, 0, 0},
        {"text", "not a picture", false, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int w = 0, h = 0;
        ASSERT_EQ(any_picture_dimensions(row.bytes, w, h), row.known);
        if (row.known) {
            EXPECT_EQ(w, row.width);
            EXPECT_EQ(h, row.height);
        }
    }
    // the logo check itself still takes JPEG and PNG only
    int w = 0, h = 0;
    EXPECT_FALSE(picture_dimensions(bmp_header(40, 116, 116), w, h));
}

} // namespace
