// Any bytes as a logo file: no crash, no read past the data, no picture beyond the caps
// decoded; a picture that decodes has the size its header announced and fits both slots.

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/logo_picture.h"
#include "platform/ui/picture_header.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    wxImage picture;
    std::string why;
    if (!decode_logo_picture(bytes, picture, why)) {
        if (why.empty() || picture.IsOk()) {
            std::abort();
        }
        return 0;
    }
    int width = 0;
    int height = 0;
    if (!platform::ui::picture_dimensions(bytes, width, height) || picture.GetWidth() != width ||
        picture.GetHeight() != height || static_cast<long long>(width) * height > 4096LL * 4096) {
        std::abort();
    }
    for (const auto& slot : {std::pair<int, int>(56, 64), std::pair<int, int>(32, 40)}) {
        std::vector<unsigned char> buffer(static_cast<size_t>(slot.first) * slot.second * 3, 255);
        fit_logo_picture(picture, buffer.data(), slot.first, slot.second);
    }
    return 0;
}
