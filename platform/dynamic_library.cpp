/*
 * Owns at most one dlopen handle, and a null handle means there is nothing to close. Failed loads
 * and lookups leave their reason in error_, which a later successful open clears but a successful
 * lookup does not.
 */
#include "platform/dynamic_library.h"

#include <dlfcn.h>
#include <utility>

namespace platform {

DynamicLibrary::~DynamicLibrary() {
    if (handle_) {
        dlclose(handle_);
    }
}

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), error_(std::move(other.error_)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
    if (this != &other) {
        if (handle_) {
            dlclose(handle_);
        }
        handle_ = std::exchange(other.handle_, nullptr);
        error_ = std::move(other.error_);
    }
    return *this;
}

bool DynamicLibrary::open(const std::string& path) {
    // The old library goes first, so even a failed open invalidates addresses taken from it.
    if (handle_) {
        dlclose(handle_);
    }
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* e = dlerror();
        error_ = e ? e : "dlopen failed";
        return false;
    }
    error_.clear();
    return true;
}

void* DynamicLibrary::symbol(const char* name) {
    if (!handle_) {
        error_ = "library not loaded";
        return nullptr;
    }
    // Drops any stale error, so the message read below belongs to this dlsym.
    dlerror();
    void* address = dlsym(handle_, name);
    if (!address) {
        const char* e = dlerror();
        error_ = e ? e : std::string("no entry ") + name;
    }
    return address;
}

} // namespace platform
