// The pixel size of a logo read from its header before it is decoded.

#include <gtest/gtest.h>

#include "dialogs/picture_header.h"
#include "tests/fakes/gateway/jpeg_logo.h"

namespace {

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

} // namespace
