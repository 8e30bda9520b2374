// Any bytes as a configuration file and as a sign-in reply's "gateTypeMap": no crash, no
// hang, and what comes out keeps the format's limits.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "gateway/config_file.h"
#include "gateway/gate_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    ConfigFile file;
    file.parse(text, "fuzz.ini");
    for (const ConfigEntry& entry : file.entries()) {
        if (entry.key.size() > ConfigFile::kMaxKeyBytes ||
            entry.value.size() > ConfigFile::kMaxValueBytes ||
            entry.key.find('\n') != std::string::npos ||
            entry.value.find('\n') != std::string::npos) {
            std::abort();
        }
    }

    for (const GateInfo& gate : parse_gate_type_map(text)) {
        if (gate.gate_id.size() > size || gate.gate_logo.size() > size) {
            std::abort();
        }
    }
    return 0;
}
