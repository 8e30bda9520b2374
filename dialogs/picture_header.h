#pragma once
// The pixel size of a JPEG or PNG picture read from its header alone, before anything is
// decoded: a gateway logo comes from a server-given address, and a small file can announce
// a picture large enough to exhaust the cash desk's memory once decoded.

#include <string_view>

// Width and height from a JPEG's first frame header or a PNG's IHDR chunk. False for other
// formats and for a header that is cut short or malformed. Reads only inside bytes.
bool picture_dimensions(std::string_view bytes, int& width, int& height);
