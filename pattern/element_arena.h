#pragma once
// Memory for the elements of one compiled pattern: they are placed one after the other in
// blocks that live as long as the pattern and are given back together, so that compiling a code
// rule for every scanned code costs few allocations.

#include <cstddef>

#include "pattern/buffer.h"

class ElementArena {
public:
    ElementArena() : cursor_(inline_), end_(inline_ + kInlineSize) {}
    ~ElementArena() { release(); }
    ElementArena(const ElementArena&) = delete;
    ElementArena& operator=(const ElementArena&) = delete;

    // Room for bytes, aligned for any element; throws std::bad_alloc when memory runs out.
    void* allocate(size_t bytes) {
        bytes = (bytes + kAlign - 1) / kAlign * kAlign;
        if (static_cast<size_t>(end_ - cursor_) < bytes) {
            return allocate_slow(bytes);
        }
        void* place = cursor_;
        cursor_ += bytes;
        return place;
    }
    // Gives back every block; the objects placed in them must need no destruction or have
    // been destroyed.
    void release();
    // Whether anything was placed since the last release.
    bool in_use() const { return cursor_ != inline_ || !blocks_.empty(); }

private:
    // The block in use is full: a new one.
    void* allocate_slow(size_t bytes);

    static constexpr size_t kAlign = alignof(std::max_align_t);
    static constexpr size_t kInlineSize = 2048;
    static constexpr size_t kBlockSize = 8192;

    Buffer<void*, 4> blocks_;
    unsigned char* cursor_;  // the inline room first, then the last block
    unsigned char* end_;
    alignas(std::max_align_t) unsigned char inline_[kInlineSize];
};
