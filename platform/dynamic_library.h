#pragma once
// A run-time library (dlopen) and its entries; closed when the object goes.

#include <string>

namespace platform {

class DynamicLibrary {
public:
    DynamicLibrary() = default;
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;
    DynamicLibrary(DynamicLibrary&& other) noexcept;
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;

    // Loads path (a bare name goes through the system's library search); false with
    // error() set when it cannot be loaded.
    bool open(const std::string& path);
    // The entry's address, or null with error() set.
    void* symbol(const char* name);
    template <typename Fn> Fn entry(const char* name) {
        return reinterpret_cast<Fn>(symbol(name));
    }
    bool is_open() const { return handle_ != nullptr; }
    const std::string& error() const { return error_; }
    // Keeps the library loaded for the rest of the process: code of it may still run
    // (toolkit callbacks, threads) after its last visible use.
    void keep_loaded() { handle_ = nullptr; }

private:
    void* handle_ = nullptr;
    std::string error_;
};

} // namespace platform
