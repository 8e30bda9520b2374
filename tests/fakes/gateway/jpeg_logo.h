#pragma once

#include <string>

namespace fakegw {

// A small valid baseline JPEG (16 x 16 pixels, one solid colour derived from the name), so
// each logo the server hands out has its own bytes and both sides can compute them.
std::string logo_jpeg(const std::string& name);

}  // namespace fakegw
