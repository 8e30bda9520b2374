#pragma once
// What the outside-library doubles share: each finds the file it was loaded from and keeps its
// script and its record of calls in files beside it, named after it ("<library>.<what>").

#include <cstddef>
#include <string>

namespace fakeoutside {

// The path this shared object was loaded from.
std::string own_path();
// "<own path>.<what>".
std::string side_file(const char* what);

// The whole file, or "" when it is missing.
std::string read_side_file(const char* what);
bool has_side_file(const char* what);
void write_side_file(const char* what, const char* bytes, std::size_t size);
// Appends one line to "<own path>.calls".
void count_call();

} // namespace fakeoutside
