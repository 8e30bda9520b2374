#pragma once
// The pixel size of a picture read from its header alone, before anything is decoded: a
// gateway logo or the assistant's QR picture comes from a server-given address, and a small
// file can announce a picture large enough to exhaust the cash desk's memory once decoded.

#include <string_view>

namespace platform::ui {

// Width and height from a JPEG's first frame header or a PNG's IHDR chunk. False for other
// formats and for a header that is cut short or malformed. Reads only inside bytes.
bool picture_dimensions(std::string_view bytes, int& width, int& height);

// The same for every format the programs decode: also a GIF (its logical screen; the
// decoder refuses frames outside it) and a BMP (its info header).
bool any_picture_dimensions(std::string_view bytes, int& width, int& height);

} // namespace platform::ui
