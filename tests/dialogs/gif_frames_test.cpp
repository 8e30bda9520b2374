// Splitting GIFs into frames: the library's wait animation, the block rules, and data that
// is cut short or lies about its lengths.

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

#include "dialogs/gif_frames.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A GIF put together block by block.
class GifBuilder {
public:
    // Writes the 13 bytes of signature and screen descriptor for a 4 x 3 picture. Flag 0x80 with
    // zero size bits announces two colours of three bytes each, hence the six filler bytes, so the
    // first block starts at offset 19, or at 13 without a table.
    explicit GifBuilder(bool global_table = true) {
        append("GIF89a");
        word(4);
        word(3);
        bytes_.push_back(global_table ? 0x80 : 0x00); // 2-colour global table
        bytes_.push_back(0);
        bytes_.push_back(0);
        if (global_table) {
            append(std::string(6, '\x7f'));
        }
    }
    GifBuilder& application() {
        bytes_.insert(bytes_.end(), {0x21, 0xFF, 11});
        append("NETSCAPE2.0");
        bytes_.insert(bytes_.end(), {3, 1, 0, 0, 0});
        return *this;
    }
    // The length goes into a single byte, so text may hold at most 255 characters. The closing 0
    // ends the chain of sub-blocks; "x" makes a block of 3 + 1 + 1 = 5 bytes.
    GifBuilder& comment(const std::string& text) {
        bytes_.insert(bytes_.end(), {0x21, 0xFE, static_cast<std::uint8_t>(text.size())});
        append(text);
        bytes_.push_back(0);
        return *this;
    }
    // Always eight bytes. The disposal method sits above the two lowest flag bits, so 3 is stored
    // as 0x0C; the delay is in hundredths of a second.
    GifBuilder& control(int delay, int disposal) {
        bytes_.insert(bytes_.end(), {0x21, 0xF9, 4, static_cast<std::uint8_t>(disposal << 2)});
        word(delay);
        bytes_.insert(bytes_.end(), {0, 0});
        return *this;
    }
    // Always 15 bytes: a ten-byte descriptor and five bytes of image data. The tests here only
    // walk the blocks, so the same pixel data serves for every width and height.
    GifBuilder& image(int left, int top, int width, int height) {
        bytes_.push_back(0x2C);
        word(left);
        word(top);
        word(width);
        word(height);
        bytes_.push_back(0);                                 // no local table
        bytes_.insert(bytes_.end(), {2, 2, 0x4C, 0x01, 0}); // LZW size, one sub-block, end
        return *this;
    }
    GifBuilder& raw(Bytes more) {
        bytes_.insert(bytes_.end(), more.begin(), more.end());
        return *this;
    }
    // Appends to the builder itself before returning a copy, so it belongs at the end of a chain;
    // open() gives the bytes without the end mark.
    Bytes trailer() {
        bytes_.push_back(0x3B);
        return bytes_;
    }
    Bytes open() const { return bytes_; }

private:
    void append(const std::string& s) { bytes_.insert(bytes_.end(), s.begin(), s.end()); }
    // GIF stores 16-bit values low byte first: 300 becomes 0x2C, 0x01.
    void word(int v) {
        bytes_.push_back(static_cast<std::uint8_t>(v & 0xFF));
        bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    Bytes bytes_;
};

int frames_of(const Bytes& gif) {
    return GifBlocks(gif.data(), gif.size()).count_frames();
}

TEST(GifFrames, TheWaitAnimationHas30FramesOf3HundredthsDisposedTo2) {
    std::ifstream in(VEMTORA_WAIT_ANIMATION, std::ios::binary);
    Bytes gif((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(gif.empty());
    GifBlocks blocks(gif.data(), gif.size());
    EXPECT_TRUE(blocks.is_gif());
    EXPECT_EQ(70, blocks.width());
    EXPECT_EQ(70, blocks.height());
    EXPECT_EQ(30, blocks.count_frames());
    std::vector<GifFrame> frames = blocks.extract_frames();
    ASSERT_EQ(30u, frames.size());
    for (const GifFrame& frame : frames) {
        EXPECT_EQ(3, frame.delay);
        EXPECT_EQ(2, frame.disposal);
        // Each extracted frame has to be a complete GIF by itself: the original header and global
        // table in front, its own blocks, then the 0x3B trailer.
        EXPECT_EQ(0x3B, frame.data.back());
        EXPECT_EQ(0, std::memcmp(frame.data.data(), gif.data(), 13 + blocks.global_table_size()));
    }
}

// Counting stops at the first thing that can't be parsed and keeps the frames found before it. The
// sub-block row claims 200 bytes where one follows, yet its first image still counts. In the last
// row, flags 0x87 promise 256 colours, 768 bytes, and only three are there, so no frame is
// reached.
TEST(GifFrames, BlockRulesDecideWhatCountsAsAFrame) {
    struct Row {
        const char* name;
        Bytes gif;
        int frames;
    } rows[] = {
        {"image without extensions", GifBuilder().image(0, 0, 4, 3).trailer(), 1},
        {"application and comment before", GifBuilder().application().comment("hi")
                                               .control(5, 1).image(0, 0, 4, 3).trailer(),
         1},
        {"three frames", GifBuilder().control(3, 2).image(0, 0, 4, 3).control(3, 2)
                             .image(1, 1, 2, 2).image(0, 0, 1, 1).trailer(),
         3},
        {"unknown extension label stops the count",
         GifBuilder().image(0, 0, 4, 3).raw({0x21, 0x77, 1, 0, 0}).image(0, 0, 4, 3).trailer(),
         1},
        {"unknown byte stops the count", GifBuilder().image(0, 0, 4, 3).raw({0x42}).trailer(), 1},
        {"control extension before the trailer is no frame",
         GifBuilder().image(0, 0, 4, 3).control(3, 2).trailer(), 1},
        {"no global table", GifBuilder(false).image(0, 0, 4, 3).image(0, 0, 4, 3).trailer(), 2},
        {"only a trailer", GifBuilder().trailer(), 0},
        {"sub-block size beyond the end", GifBuilder().image(0, 0, 4, 3).raw({0x21, 0xFE, 200, 1}).open(),
         1},
        {"not a GIF", Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0, 0, 0}, 0},
        {"header only", Bytes{'G', 'I', 'F', '8', '9', 'a'}, 0},
        {"global table longer than the data",
         Bytes{'G', 'I', 'F', '8', '7', 'a', 1, 0, 1, 0, 0x87, 0, 0, 1, 2, 3}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GifBlocks blocks(row.gif.data(), row.gif.size());
        EXPECT_EQ(row.frames, blocks.count_frames());
        // Both walks over the blocks must agree, also on broken data; otherwise a caller that
        // trusts the count would index past the extracted frames.
        EXPECT_EQ(static_cast<size_t>(row.frames), blocks.extract_frames().size());
    }
}

TEST(GifFrames, AFrameCarriesItsPlaceTimingAndOwnBlocks) {
    GifBuilder builder;
    builder.application();
    // Length of the part copied in front of every frame: 13 bytes of header plus the six-byte
    // colour table.
    const size_t head = 13 + 6;
    Bytes gif = builder.control(7, 3).comment("x").image(1, 2, 3, 1).image(0, 0, 4, 3).trailer();
    std::vector<GifFrame> frames = GifBlocks(gif.data(), gif.size()).extract_frames();
    ASSERT_EQ(2u, frames.size());
    const GifFrame& first = frames[0];
    EXPECT_EQ(7, first.delay);
    EXPECT_EQ(3, first.disposal);
    EXPECT_EQ(1, first.left);
    EXPECT_EQ(2, first.top);
    EXPECT_EQ(3, first.width);
    EXPECT_EQ(1, first.height);
    // head, then the control extension, the comment between and the image; no application
    // extension, which came before the frame's first block
    const size_t frame_bytes = 8 + 5 + 15;
    // 19 bytes of head, 8 + 5 + 15 of blocks and one trailer byte make 48. The 19-byte application
    // extension would show up here if it were copied along.
    EXPECT_EQ(head + frame_bytes + 1, first.data.size());
    EXPECT_EQ(0x21, first.data[head]);
    EXPECT_EQ(0xF9, first.data[head + 1]);
    // The value -1 tells a frame without timing from one whose delay is really 0. It also shows
    // that the first frame's 7 isn't carried over.
    EXPECT_EQ(-1, frames[1].delay); // no control extension of its own
    EXPECT_EQ(0, frames[1].disposal);
}

TEST(GifFrames, EveryCutOfTheDataEndsCleanly) {
    Bytes gif = GifBuilder().application().control(3, 2).image(0, 0, 4, 3).control(3, 2)
                    .image(0, 0, 4, 3).control(3, 2).image(0, 0, 4, 3).trailer();
    int last = 0;
    // The bound is inclusive, so the last round sees the whole file. At size 0 the vector is empty
    // and data() may be null, so the parser must accept a null pointer with length 0.
    for (size_t size = 0; size <= gif.size(); ++size) {
        SCOPED_TRACE(size);
        // a copy of exactly size bytes, so a read past it is a read past the allocation
        Bytes cut(gif.begin(), gif.begin() + static_cast<long>(size));
        GifBlocks blocks(cut.data(), cut.size());
        const int frames = blocks.count_frames();
        EXPECT_GE(frames, last); // more data never loses a frame
        EXPECT_LE(frames, 3);
        EXPECT_EQ(static_cast<size_t>(frames), blocks.extract_frames().size());
        last = frames;
    }
    // Without this a parser that found no frames at any length would pass the checks in the loop.
    EXPECT_EQ(3, last);
}

} // namespace
