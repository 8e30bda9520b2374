// Any bytes as the payment result file (temp/payresp.txt) that the receipt reads the payment
// method from: no crash, no throw, and the method is empty or a name of the receipt's table.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "assistant/receipt.h"

namespace {

// One file of this process, rewritten for each input.
const std::string& file_path() {
    static const std::string path = [] {
        char name[] = "/tmp/payresp_fuzz_XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0) {
            std::abort();
        }
        close(fd);
        std::atexit([] { unlink(file_path().c_str()); });
        return std::string(name);
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = file_path();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const CString name = pay_channel_name_in_file(path, CString("ORD0001"));
    if (!name.IsEmpty()) {
        // Only a name of the table: the same as the method of its own two letters' prefix.
        bool known = false;
        for (const char* prefix : {"00", "CA", "AL", "WX", "UP", "BD", "JD", "PA", "QQ", "LK",
                                   "BP", "UM", "PK", "UQ", "MB", "PP", "IC", "SC", "GC", "CP"}) {
            known = known || pay_channel_name_of(std::string(prefix) + "1").str() == name.str();
        }
        if (!known) {
            __builtin_trap();
        }
    }
    return 0;
}
