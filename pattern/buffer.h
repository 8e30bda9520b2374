#pragma once
// The growable array behind every list, stack and character store of the pattern matcher.

#include <climits>
#include <cstdlib>
#include <new>
#include <type_traits>

// Plain values only: contents move with memcpy semantics when the buffer grows.
template <typename T>
class Buffer {
public:
    Buffer() = default;
    ~Buffer() { std::free(data_); }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    Buffer(Buffer&& other) noexcept
        : data_(other.data_), count_(other.count_), capacity_(other.capacity_) {
        other.data_ = nullptr;
        other.count_ = 0;
        other.capacity_ = 0;
    }
    Buffer& operator=(Buffer&& other) noexcept {
        if (this != &other) {
            std::free(data_);
            data_ = other.data_;
            count_ = other.count_;
            capacity_ = other.capacity_;
            other.data_ = nullptr;
            other.count_ = 0;
            other.capacity_ = 0;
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
    void clear() { count_ = 0; }
    // Empties the buffer and gives its memory back.
    void release() {
        std::free(data_);
        data_ = nullptr;
        count_ = 0;
        capacity_ = 0;
    }

private:
    static int twice(int c) {
        if (c > INT_MAX / 2) {
            throw std::bad_alloc();
        }
        return c * 2;
    }
    void grow_to(int c) {
        static_assert(std::is_trivially_copyable<T>::value, "Buffer holds plain values only");
        void* p = std::realloc(data_, sizeof(T) * static_cast<size_t>(c));
        if (p == nullptr) {
            throw std::bad_alloc();
        }
        data_ = static_cast<T*>(p);
        capacity_ = c;
    }

    T* data_ = nullptr;
    int count_ = 0;
    int capacity_ = 0;
};
