#pragma once
// For the fuzz targets whose code under test reads a file: each input is written to one
// temporary file of the process, removed when the process ends.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fuzz {

// The process's file, made on the first call from name_template ("/tmp/<name>_XXXXXX", as
// mkstemp takes it) and removed at exit; later calls return the same path.
inline const std::string& input_file_path(const char* name_template) {
    struct OwnFile {
        std::string path;
        ~OwnFile() { unlink(path.c_str()); }
    };
    static const OwnFile file = [name_template] {
        std::string name = name_template;
        const int fd = mkstemp(name.data());
        if (fd < 0) {
            std::abort();
        }
        close(fd);
        return OwnFile{name};
    }();
    return file.path;
}

// Writes the input as the whole file and returns its path.
inline const std::string& write_input_file(const char* name_template, const uint8_t* data,
                                           size_t size) {
    const std::string& path = input_file_path(name_template);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

} // namespace fuzz
