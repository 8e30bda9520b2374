// The GIF splitter on any bytes: no read past the data, and the two walks agree.

#include <cstdlib>

#include "dialogs/gif_frames.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    GifBlocks blocks(data, size);
    const int count = blocks.count_frames();
    const std::vector<GifFrame> frames = blocks.extract_frames();
    if (static_cast<std::size_t>(count) != frames.size()) {
        std::abort();
    }
    for (const GifFrame& frame : frames) {
        if (frame.data.empty() || frame.data.back() != 0x3B || frame.data.size() > size + 1) {
            std::abort();
        }
    }
    return 0;
}
