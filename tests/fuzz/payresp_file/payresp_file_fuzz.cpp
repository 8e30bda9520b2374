// Any bytes as the payment result file (temp/payresp.txt) that the receipt reads the payment
// method from: no crash, no throw, and the method is empty or a name of the receipt's table.

#include <cstddef>
#include <cstdint>
#include <string>

#include "assistant/receipt.h"
#include "tests/fuzz/input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = fuzz::write_input_file("/tmp/payresp_fuzz_XXXXXX", data, size);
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
