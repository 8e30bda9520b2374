/*
 * Walks a GIF block by block without decoding its image data and copies the bytes of each frame
 * into a small GIF of its own. classify names the block at an offset, block_length measures it
 * together with its sub-blocks, and skip_frame chains blocks until one that draws ends the frame.
 * Counting and extracting share that walk, so they agree on the frames.
 */
#include "dialogs/gif_frames.h"

#include <cstring>

namespace {

constexpr std::size_t kHeaderAndScreen = 13;

// The top bit says whether there is a table, and the low three bits n give 2^(n+1) colours of 3
// bytes: 0x87 gives 768, 0x80 gives 6 and 0x07 gives 0.
std::size_t colour_table_size(std::uint8_t packed) {
    return (packed & 0x80) ? 3u * (std::size_t{1} << ((packed & 7) + 1)) : 0u;
}

} // namespace

// Null data gets size 0, so the bounds checks fail before the pointer is read. The bytes are not
// copied and must outlive this object.
GifBlocks::GifBlocks(const std::uint8_t* data, std::size_t size)
    : data_(data), size_(data ? size : 0) {}

bool GifBlocks::is_gif() const {
    return size_ >= 6 &&
           (std::memcmp(data_, "GIF87a", 6) == 0 || std::memcmp(data_, "GIF89a", 6) == 0);
}

int GifBlocks::number16(std::size_t at) const {
    if (at + 1 >= size_) {
        return 0;
    }
    // The low byte comes first: 0x2C 0x01 is 44 + 256 = 300.
    return data_[at] | (data_[at + 1] << 8);
}

int GifBlocks::width() const {
    return size_ >= kHeaderAndScreen ? number16(6) : 0;
}

int GifBlocks::height() const {
    return size_ >= kHeaderAndScreen ? number16(8) : 0;
}

std::size_t GifBlocks::global_table_size() const {
    return size_ >= kHeaderAndScreen ? colour_table_size(data_[10]) : 0;
}

// This can lie past the end when the colour table is cut short, so both frame walks compare it
// with size_ before they start.
std::size_t GifBlocks::first_block() const {
    return kHeaderAndScreen + global_table_size();
}

GifBlocks::Block GifBlocks::classify(std::size_t at) const {
    if (at >= size_) {
        return Block::kUnknown;
    }
    switch (data_[at]) {
    case 0x21:
        if (at + 1 >= size_) {
            return Block::kUnknown;
        }
        switch (data_[at + 1]) {
        case 0xFF:
            return Block::kApplication;
        case 0xFE:
            return Block::kComment;
        case 0xF9:
            return Block::kGraphicControl;
        case 0x01:
            return Block::kPlainText;
        default:
            return Block::kUnknown;
        }
    case 0x2C:
        return Block::kImage;
    case 0x3B:
        return Block::kTrailer;
    default:
        return Block::kUnknown;
    }
}

// A sub-block is a length byte and that many bytes; a zero length ends the chain and counts too.
// The bytes 02 AA BB 00 give 3 + 1 = 4, so a result of 0 is free to mean an unterminated chain.
std::size_t GifBlocks::sub_blocks_length(std::size_t at) const {
    std::size_t length = 0;
    while (at < size_) {
        const std::size_t n = data_[at];
        if (n == 0) {
            return length + 1;
        }
        length += n + 1;
        at += n + 1;
    }
    return 0; // no terminating zero before the end
}

std::size_t GifBlocks::block_length(std::size_t at) const {
    std::size_t fixed = 0;
    bool has_sub_blocks = true;
    switch (classify(at)) {
    case Block::kApplication:
        fixed = 14;
        break;
    case Block::kComment:
        fixed = 2;
        break;
    case Block::kPlainText:
        fixed = 15;
        break;
    case Block::kGraphicControl:
        fixed = 8;
        has_sub_blocks = false;
        break;
    case Block::kTrailer:
        fixed = 1;
        has_sub_blocks = false;
        break;
    case Block::kImage:
        if (at + 9 >= size_) {
            return 0;
        }
        // Ten descriptor bytes and the code size byte before the data make 11; the local colour
        // table, described by the flags at offset 9, adds its own length.
        fixed = 11 + colour_table_size(data_[at + 9]);
        break;
    case Block::kUnknown:
        return 0;
    }
    std::size_t length = fixed;
    if (has_sub_blocks) {
        if (at + fixed >= size_) {
            return 0;
        }
        const std::size_t sub = sub_blocks_length(at + fixed);
        if (sub == 0) {
            return 0;
        }
        length += sub;
    }
    return at + length <= size_ ? length : 0;
}

bool GifBlocks::skip_frame(std::size_t& at, std::size_t& first, GifFrame* frame) const {
    bool in_frame = false; // a graphic control extension began it
    while (true) {
        const Block kind = classify(at);
        if (kind == Block::kTrailer || kind == Block::kUnknown) {
            return false;
        }
        const std::size_t length = block_length(at);
        if (length == 0) {
            return false;
        }
        if (kind == Block::kImage || kind == Block::kPlainText) {
            // Without a graphic control the frame starts at the drawing block, so comments skipped
            // before it stay out of its bytes. After one, everything up to the image is carried
            // along.
            if (!in_frame) {
                first = at;
            }
            if (frame && kind == Block::kImage) {
                frame->left = number16(at + 1);
                frame->top = number16(at + 3);
                frame->width = number16(at + 5);
                frame->height = number16(at + 7);
            }
            at += length;
            return true;
        }
        if (kind == Block::kGraphicControl && !in_frame) {
            in_frame = true;
            first = at;
            if (frame) {
                frame->delay = number16(at + 4);
                // The disposal sits in bits 2 to 4: 0x0C gives 3 and 0x09 gives 2.
                frame->disposal = (data_[at + 3] >> 2) & 7;
            }
        }
        at += length;
    }
}

int GifBlocks::count_frames() const {
    if (!is_gif() || first_block() > size_) {
        return 0;
    }
    int count = 0;
    std::size_t at = first_block();
    std::size_t first = 0;
    while (skip_frame(at, first, nullptr)) {
        ++count;
    }
    return count;
}

std::vector<GifFrame> GifBlocks::extract_frames() const {
    std::vector<GifFrame> frames;
    if (!is_gif() || first_block() > size_) {
        return frames;
    }
    const std::size_t head = first_block();
    std::size_t at = head;
    while (true) {
        GifFrame frame;
        std::size_t first = at;
        if (!skip_frame(at, first, &frame)) {
            break;
        }
        // The reserved size is exact: a head of 781 bytes and 200 bytes of blocks need 982 with
        // the trailer.
        frame.data.reserve(head + (at - first) + 1);
        frame.data.assign(data_, data_ + head);
        frame.data.insert(frame.data.end(), data_ + first, data_ + at);
        frame.data.push_back(0x3B);
        frames.push_back(std::move(frame));
    }
    return frames;
}
