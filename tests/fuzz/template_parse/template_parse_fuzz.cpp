// The template reader on any bytes: it accepts or refuses, never crashes or hangs.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/dialog_template.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<platform::ui::DialogTemplate> out;
    std::string error;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!platform::ui::parse_dialog_templates(text, out, error) && error.empty()) {
        __builtin_trap(); // a refusal always says why
    }
    return 0;
}
