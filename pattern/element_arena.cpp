/*
 * Serves requests that do not fit the current room from a fresh heap block, and frees all blocks
 * together, after which the arena starts again in its inline room.
 */
#include "pattern/element_arena.h"

#include <cstdlib>
#include <new>

void* ElementArena::allocate_slow(size_t bytes) {
    const size_t size = bytes > kBlockSize ? bytes : kBlockSize;
    void* block = std::malloc(size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    // Only blocks_ knows what to free, so a block it failed to record would leak.
    try {
        blocks_.push_back(block);
    } catch (...) {
        std::free(block);
        throw;
    }
    cursor_ = static_cast<unsigned char*>(block);
    end_ = cursor_ + size;
    void* place = cursor_;
    cursor_ += bytes;
    return place;
}

void ElementArena::release() {
    for (int i = 0; i < blocks_.size(); ++i) {
        std::free(blocks_[i]);
    }
    blocks_.release();
    cursor_ = inline_;
    end_ = inline_ + kInlineSize;
}
