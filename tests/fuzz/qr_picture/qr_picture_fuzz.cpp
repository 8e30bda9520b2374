// Any bytes as the downloaded QR picture: no crash, no leak, no picture beyond the cap
// decoded; a picture the holder keeps is one it reports loaded. (The GIF seed is refused
// before decoding: the toolkit's GIF decoder crashed on this target's first minute.)

#include <cstdlib>
#include <string>

#include "assistant/picture_holder.h"
#include "platform/ui/ui.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool registered = [] {
        platform::ui::add_image_handlers();
        return true;
    }();
    (void)registered;
    PictureHolder holder;
    const bool loaded = holder.load_bytes(std::string(reinterpret_cast<const char*>(data), size));
    if (loaded != holder.loaded()) {
        std::abort();
    }
    if (loaded && static_cast<long long>(holder.width()) * holder.height() >
                      PictureHolder::kMaxPixels) {
        std::abort();
    }
    return 0;
}
