/*
 * Opens libcurl at run time and gives the whole process one shared table of its functions. The
 * first call of curl_library runs load_once, which has open_curl_library load the shared object
 * and look up its entries, then initialises libcurl. Success or failure is kept in a static, so
 * later calls repeat the first answer without another attempt.
 */
#include "gateway/curl_library.h"

#include <dlfcn.h>

namespace {

// The soname the development package links against: the same ABI as the headers above.
constexpr const char* kCurlSoname = "libcurl.so.4";

// Fn is deduced from the table's field, whose type comes from curl's own header, so the cast gives
// the symbol its declared signature.
template <typename Fn>
bool bind(void* handle, const char* soname, const char* name, Fn& fn, std::string& error) {
    fn = reinterpret_cast<Fn>(dlsym(handle, name));
    if (!fn) {
        error = std::string(soname) + " has no " + name;
        return false;
    }
    return true;
}

// calls is null exactly when loading failed, and error then says why.
struct Loaded {
    std::unique_ptr<CurlLibrary> calls;
    std::string error;
};

Loaded load_once() {
    Loaded loaded;
    loaded.calls = open_curl_library(kCurlSoname, loaded.error);
    // A library that loads but will not initialise is dropped, because callers take a non-null
    // table as ready for use.
    if (loaded.calls && loaded.calls->global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        loaded.calls.reset();
        loaded.error = "libcurl refused to initialise";
    }
    return loaded;
}

} // namespace

std::unique_ptr<CurlLibrary> open_curl_library(const char* soname, std::string& error) {
    // Never closed: transfers of other threads may still run its code at exit.
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // dlerror may return null, which must not be appended to a std::string, hence the fallback
        // text.
        const char* why = dlerror();
        error = std::string("cannot load ") + soname + ": " + (why ? why : "dlopen failed");
        return nullptr;
    }
    auto calls = std::make_unique<CurlLibrary>();
    // The chain stops at the first missing symbol, so error names that one.
    const bool all = bind(handle, soname, "curl_global_init", calls->global_init, error) &&
                     bind(handle, soname, "curl_easy_init", calls->easy_init, error) &&
                     bind(handle, soname, "curl_easy_setopt", calls->easy_setopt, error) &&
                     bind(handle, soname, "curl_easy_perform", calls->easy_perform, error) &&
                     bind(handle, soname, "curl_easy_getinfo", calls->easy_getinfo, error) &&
                     bind(handle, soname, "curl_easy_strerror", calls->easy_strerror, error) &&
                     bind(handle, soname, "curl_easy_cleanup", calls->easy_cleanup, error) &&
                     bind(handle, soname, "curl_slist_append", calls->slist_append, error) &&
                     bind(handle, soname, "curl_slist_free_all", calls->slist_free_all, error) &&
                     bind(handle, soname, "curl_url", calls->url, error) &&
                     bind(handle, soname, "curl_url_set", calls->url_set, error) &&
                     bind(handle, soname, "curl_url_get", calls->url_get, error) &&
                     bind(handle, soname, "curl_url_cleanup", calls->url_cleanup, error) &&
                     bind(handle, soname, "curl_free", calls->free, error);
    if (!all) {
        dlclose(handle);
        return nullptr;
    }
    return calls;
}

const CurlLibrary* curl_library(std::string* error) {
    // curl_global_init is not safe to run twice at once; a static's initialisation is.
    static const Loaded loaded = load_once();
    if (!loaded.calls && error) {
        *error = loaded.error;
    }
    return loaded.calls.get();
}
