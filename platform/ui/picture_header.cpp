/*
 * Reads a picture's width and height from fixed places in its header, high byte first for PNG and
 * JPEG, low byte first for GIF and BMP. The byte helpers check no bounds, so each format's reader
 * compares the size of the input with the offsets it needs before it reads them. The public
 * functions try the readers in turn and stop at the first that succeeds. Width and height count
 * only when the result is true: a JPEG or GIF with a zero size has already written them when it is
 * refused.
 */
#include "platform/ui/picture_header.h"

#include <cstdint>

namespace platform::ui {
namespace {

// Without the cast, a byte from 0x80 up would turn into a huge number where char is signed, and
// 0xFF would match no marker.
unsigned byte_at(std::string_view bytes, size_t at) {
    return static_cast<std::uint8_t>(bytes[at]);
}

unsigned be16(std::string_view bytes, size_t at) {
    return byte_at(bytes, at) << 8 | byte_at(bytes, at + 1);
}

std::uint32_t be32(std::string_view bytes, size_t at) {
    return static_cast<std::uint32_t>(be16(bytes, at)) << 16 | be16(bytes, at + 2);
}

bool png_dimensions(std::string_view bytes, int& width, int& height) {
    static constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
    if (bytes.size() < 24 || bytes.substr(0, 8) != kSignature || bytes.substr(12, 4) != "IHDR") {
        return false;
    }
    std::uint32_t w = be32(bytes, 16);
    std::uint32_t h = be32(bytes, 20);
    // A larger value would not fit the int results.
    if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) {
        return false;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// A start-of-frame marker: C0 to CF but the table and arithmetic-coding markers.
bool is_frame_marker(unsigned marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool jpeg_dimensions(std::string_view bytes, int& width, int& height) {
    if (bytes.size() < 4 || byte_at(bytes, 0) != 0xFF || byte_at(bytes, 1) != 0xD8) {
        return false;
    }
    size_t at = 2;
    while (at < bytes.size()) {
        if (byte_at(bytes, at) != 0xFF) {
            return false;
        }
        while (at < bytes.size() && byte_at(bytes, at) == 0xFF) {
            ++at; // fill bytes
        }
        if (at >= bytes.size()) {
            return false;
        }
        unsigned marker = byte_at(bytes, at++);
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            continue; // markers without a length
        }
        if (marker == 0xD9 || marker == 0xDA || at + 2 > bytes.size()) {
            return false; // the picture data starts (or ends) before any frame header
        }
        size_t length = be16(bytes, at);
        // The length counts its own two bytes but not the marker. Ending inside the input keeps
        // the frame reads below in bounds.
        if (length < 2 || at + length > bytes.size()) {
            return false;
        }
        if (is_frame_marker(marker)) {
            // Length (2), sample precision (1), height (2) and width (2) make seven bytes: 00 11
            // 08 02 58 03 20 gives height 600 and width 800.
            if (length < 7) {
                return false;
            }
            height = static_cast<int>(be16(bytes, at + 3));
            width = static_cast<int>(be16(bytes, at + 5));
            return width > 0 && height > 0;
        }
        // On to the next marker: a first segment with its length field at 4 and length 16 leads to
        // 20.
        at += length;
    }
    return false;
}

unsigned le16(std::string_view bytes, size_t at) {
    return byte_at(bytes, at) | byte_at(bytes, at + 1) << 8;
}

std::uint32_t le32(std::string_view bytes, size_t at) {
    return le16(bytes, at) | static_cast<std::uint32_t>(le16(bytes, at + 2)) << 16;
}

bool gif_dimensions(std::string_view bytes, int& width, int& height) {
    if (bytes.size() < 10 || (bytes.substr(0, 6) != "GIF87a" && bytes.substr(0, 6) != "GIF89a")) {
        return false;
    }
    width = static_cast<int>(le16(bytes, 6));
    height = static_cast<int>(le16(bytes, 8));
    return width > 0 && height > 0;
}

bool bmp_dimensions(std::string_view bytes, int& width, int& height) {
    if (bytes.size() < 18 || bytes.substr(0, 2) != "BM") {
        return false;
    }
    const std::uint32_t header = le32(bytes, 14);
    // The 16-bit sizes end at byte 22, the 32-bit ones at 26.
    if (bytes.size() < (header == 12 ? 22u : 26u)) {
        return false;
    }
    if (header == 12) { // the old core header: 16-bit sizes
        width = static_cast<int>(le16(bytes, 18));
        height = static_cast<int>(le16(bytes, 20));
    } else {
        const auto w = static_cast<std::int32_t>(le32(bytes, 18));
        const auto h = static_cast<std::int32_t>(le32(bytes, 22));
        // INT32_MIN has no positive counterpart, so negating it below would overflow.
        if (w <= 0 || h == 0 || h == INT32_MIN) {
            return false;
        }
        width = w;
        height = h < 0 ? -h : h; // a negative height is a top-down picture
    }
    return width > 0 && height > 0;
}

} // namespace

bool picture_dimensions(std::string_view bytes, int& width, int& height) {
    return png_dimensions(bytes, width, height) || jpeg_dimensions(bytes, width, height);
}

bool any_picture_dimensions(std::string_view bytes, int& width, int& height) {
    return picture_dimensions(bytes, width, height) || gif_dimensions(bytes, width, height) ||
           bmp_dimensions(bytes, width, height);
}

} // namespace platform::ui
