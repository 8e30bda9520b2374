#pragma once
// The growable array behind every list, stack and character store of the pattern matcher.

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

// Plain values only: contents move byte for byte when the buffer grows. kInline values live
// inside the buffer itself until it outgrows them, so that the short stacks of a typical match
// need no allocation; the growth rules are the same either way.
template <typename T, int kInline = 0>
class Buffer {
public:
    Buffer() = default;
    ~Buffer() { free_heap(); }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    Buffer(Buffer&& other) noexcept { take(other); }
    Buffer& operator=(Buffer&& other) noexcept {
        if (this != &other) {
            free_heap();
            take(other);
        }
        return *this;
    }

    int size() const { return count_; }
    int capacity() const { return capacity_; }
    bool empty() const { return count_ == 0; }
    T* data() { return data_; }
    const T* data() const { return data_; }
    T& operator[](int i) { return data_[i]; }
    const T& operator[](int i) const { return data_[i]; }
    T& back() { return data_[count_ - 1]; }

    // A full buffer doubles, but grows to at least 8.
    void push_back(T value) {
        if (count_ == capacity_) {
            grow_to(capacity_ < 4 ? 8 : twice(capacity_));
        }
        data_[count_++] = value;
    }
    // Room for n: at least 8, else doubled, else n + 11 rounded down to a multiple of 8.
    void reserve(int n) {
        if (capacity_ >= n) {
            return;
        }
        int c = capacity_ < 8 ? 8 : capacity_;
        if (c < n) {
            c = twice(c);
        }
        if (c < n) {
            if (n > INT_MAX - 11) {
                throw std::bad_alloc();
            }
            c = (n + 11) / 8 * 8;
        }
        grow_to(c);
    }
    // The last value, taken off; a value-initialised T when the buffer is empty, so that an
    // unbalanced pop can never read outside the buffer.
    T pop() { return count_ > 0 ? data_[--count_] : T(); }
    // Cuts the buffer back to n values (no effect when it holds n or fewer).
    void truncate(int n) {
        if (n < count_) {
            count_ = n < 0 ? 0 : n;
        }
    }
    // Grows to n values, the new ones set to fill.
    void grow_filled(int n, T fill) {
        reserve(n);
        while (count_ < n) {
            data_[count_++] = fill;
        }
    }
    // Grows to n values whose contents are left unset, for a writer that fills them in and then
    // cuts the buffer back to what it wrote.
    void grow_unset(int n) {
        reserve(n);
        if (count_ < n) {
            count_ = n;
        }
    }
    void clear() { count_ = 0; }
    // Empties the buffer and gives its memory back.
    void release() {
        free_heap();
        reset_to_inline();
    }

private:
    static constexpr int kSlots = kInline > 0 ? kInline : 1;

    T* inline_data() { return reinterpret_cast<T*>(inline_); }
    bool on_heap() const { return data_ != nullptr && data_ != reinterpret_cast<const T*>(inline_); }
    void free_heap() {
        if (on_heap()) {
            std::free(data_);
        }
    }
    void reset_to_inline() {
        data_ = kInline > 0 ? inline_data() : nullptr;
        count_ = 0;
        capacity_ = kInline;
    }
    void take(Buffer& other) {
        if (other.on_heap()) {
            data_ = other.data_;
        } else if constexpr (kInline > 0) {
            data_ = inline_data();
            std::memcpy(static_cast<void*>(data_), other.data_,
                        sizeof(T) * static_cast<size_t>(other.count_));
        } else {
            data_ = nullptr;  // without inline room an empty buffer holds no memory
        }
        count_ = other.count_;
        capacity_ = other.capacity_;
        other.reset_to_inline();
    }
    static int twice(int c) {
        if (c > INT_MAX / 2) {
            throw std::bad_alloc();
        }
        return c * 2;
    }
    void grow_to(int c) {
        static_assert(std::is_trivially_copyable<T>::value, "Buffer holds plain values only");
        const size_t bytes = sizeof(T) * static_cast<size_t>(c);
        void* p;
        if (on_heap()) {
            p = std::realloc(data_, bytes);
        } else {
            p = std::malloc(bytes);
            if (p != nullptr && count_ > 0) {
                std::memcpy(p, data_, sizeof(T) * static_cast<size_t>(count_));
            }
        }
        if (p == nullptr) {
            throw std::bad_alloc();
        }
        data_ = static_cast<T*>(p);
        capacity_ = c;
    }

    T* data_ = kInline > 0 ? inline_data() : nullptr;
    int count_ = 0;
    int capacity_ = kInline;
    alignas(T) unsigned char inline_[sizeof(T) * kSlots];
};
