#pragma once
// Splitting an animated GIF into single-frame GIFs, as the animated picture control plays
// them. Pure code over a byte range: every read is checked against the data's end, so
// truncated or hostile data ends the split (fewer frames, or none), never a read past it.

#include <cstddef>
#include <cstdint>
#include <vector>

struct GifFrame {
    // A GIF of this frame alone: the header, logical screen descriptor and global colour
    // table of the whole, the frame's blocks, and the trailer ";".
    std::vector<std::uint8_t> data;
    int left = 0;   // the frame's image rectangle in the logical screen (image blocks only)
    int top = 0;
    int width = 0;
    int height = 0;
    int delay = -1; // hundredths of a second; -1 without a graphic control extension
    int disposal = 0;
};

class GifBlocks {
public:
    GifBlocks(const std::uint8_t* data, std::size_t size);

    // "GIF87a" or "GIF89a" at the start.
    bool is_gif() const;
    // The logical screen size (0 when the descriptor is cut short).
    int width() const;
    int height() const;
    // Bytes of the global colour table, 0 when there is none.
    std::size_t global_table_size() const;
    // The frames counted from the first block after the global colour table; the count
    // stops at the trailer, an unrecognised block or one that runs past the end.
    int count_frames() const;
    // The frames themselves, by the same walk.
    std::vector<GifFrame> extract_frames() const;

private:
    enum class Block { kApplication, kComment, kGraphicControl, kPlainText, kImage, kTrailer,
                       kUnknown };
    Block classify(std::size_t at) const;
    // The block's length; 0 when it has none or would end beyond the data.
    std::size_t block_length(std::size_t at) const;
    std::size_t sub_blocks_length(std::size_t at) const;
    // One frame from at: true and at past its last block, with where its first block
    // starts; false at the trailer or an unrecognised or cut block.
    bool skip_frame(std::size_t& at, std::size_t& first, GifFrame* frame) const;
    int number16(std::size_t at) const;
    std::size_t first_block() const;

    const std::uint8_t* data_;
    std::size_t size_;
};
