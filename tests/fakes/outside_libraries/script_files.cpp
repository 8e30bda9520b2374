/*
 * Lets a loaded double find its own file and keep its script and records beside it. Each read
 * opens the file anew, so a test can change the script between calls.
 */
#include "tests/fakes/outside_libraries/script_files.h"

#include <dlfcn.h>
#include <fstream>
#include <iterator>

namespace fakeoutside {

std::string own_path() {
    Dl_info info{};
    // The address of a function in this library leads dladdr to the file that holds it.
    if (dladdr(reinterpret_cast<void*>(&own_path), &info) == 0 || info.dli_fname == nullptr) {
        return "outside_library";
    }
    return info.dli_fname;
}

std::string side_file(const char* what) {
    return own_path() + "." + what;
}

std::string read_side_file(const char* what) {
    std::ifstream in(side_file(what), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool has_side_file(const char* what) {
    return std::ifstream(side_file(what)).good();
}

void write_side_file(const char* what, const char* bytes, std::size_t size) {
    std::ofstream out(side_file(what), std::ios::binary | std::ios::trunc);
    out.write(bytes, static_cast<std::streamsize>(size));
}

void count_call() {
    // Appends, while write_side_file truncates: calls add up, but a record holds the last call
    // only.
    std::ofstream out(side_file("calls"), std::ios::app);
    out << "call\n";
}

} // namespace fakeoutside
