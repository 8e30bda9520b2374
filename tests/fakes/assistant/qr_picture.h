#pragma once

#include <string>

namespace fakeassist {

// A picture that looks like a QR code (three finder squares, modules from the name), as a
// 24-bit BMP of 116 x 116 pixels: 29 modules of 4 pixels, quiet zone included. The same name
// gives the same bytes on both sides.
std::string qr_picture(const std::string& name);
// The same picture as an 8-bit grey PNG, and as a baseline JPEG (quality 95).
std::string qr_picture_png(const std::string& name);
std::string qr_picture_jpeg(const std::string& name);

}  // namespace fakeassist
