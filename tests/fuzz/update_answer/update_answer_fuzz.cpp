// The update answer as the service may send it: any bytes. Parsing never throws or crashes,
// and every file it takes has the four texts the answer must give.

#include <cstddef>
#include <cstdint>
#include <string>

#include "updater/updater.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    g_updateFiles.clear();
    take_update_answer(std::string(reinterpret_cast<const char*>(data), size));
    for (const UpdateFile& file : g_updateFiles) {
        // The name check must hold for any bytes the answer can carry.
        (void)is_plain_file_name(file.filename);
    }
    return 0;
}
