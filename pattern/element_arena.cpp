#include "pattern/element_arena.h"

#include <cstdlib>
#include <new>

void* ElementArena::allocate_slow(size_t bytes) {
    if (!inline_used_) {
        inline_used_ = true;
        cursor_ = inline_;
        end_ = inline_ + kInlineSize;
    }
    if (static_cast<size_t>(end_ - cursor_) < bytes) {
        const size_t size = bytes > kBlockSize ? bytes : kBlockSize;
        void* block = std::malloc(size);
        if (block == nullptr) {
            throw std::bad_alloc();
        }
        try {
            blocks_.push_back(block);
        } catch (...) {
            std::free(block);
            throw;
        }
        cursor_ = static_cast<unsigned char*>(block);
        end_ = cursor_ + size;
    }
    void* place = cursor_;
    cursor_ += bytes;
    return place;
}

void ElementArena::release() {
    for (int i = 0; i < blocks_.size(); ++i) {
        std::free(blocks_[i]);
    }
    blocks_.release();
    cursor_ = nullptr;
    end_ = nullptr;
    inline_used_ = false;
}
