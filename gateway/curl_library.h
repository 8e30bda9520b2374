#pragma once
// libcurl, loaded at the first transfer instead of with the program. Its own load and that
// of what it needs (TLS, Kerberos, LDAP, SSH...) take milliseconds a program's start would
// wait for; this way a payment's sign-in loads it on its worker, beside the windows' start.
// Owners of its handles below.

#include <memory>
#include <string>

#include <curl/curl.h>

struct CurlLibrary {
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_perform) easy_perform = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;
    decltype(&::curl_url) url = nullptr;
    decltype(&::curl_url_set) url_set = nullptr;
    decltype(&::curl_url_get) url_get = nullptr;
    decltype(&::curl_url_cleanup) url_cleanup = nullptr;
    decltype(&::curl_free) free = nullptr;
};

// The library's calls, loaded and initialised (curl_global_init) by the first caller, once;
// null when it cannot be loaded, lacks a call or refuses to initialise, with why in error
// (the same answer for every later call). It stays loaded. Any thread.
const CurlLibrary* curl_library(std::string* error = nullptr);

// Loads the calls from the library of that name (no initialisation, nothing kept): the
// seam of curl_library, for its test.
std::unique_ptr<CurlLibrary> open_curl_library(const char* soname, std::string& error);

// Handles exist only once curl_library() answered, so their owners call through it.
struct CurlEasyFree {
    void operator()(CURL* curl) const { curl_library()->easy_cleanup(curl); }
};
using CurlEasyPtr = std::unique_ptr<CURL, CurlEasyFree>;

struct CurlSlistFree {
    void operator()(curl_slist* list) const { curl_library()->slist_free_all(list); }
};
using CurlSlistPtr = std::unique_ptr<curl_slist, CurlSlistFree>;

struct CurlUrlFree {
    void operator()(CURLU* url) const { curl_library()->url_cleanup(url); }
};
using CurlUrlPtr = std::unique_ptr<CURLU, CurlUrlFree>;

struct CurlTextFree {
    void operator()(char* text) const { curl_library()->free(text); }
};
using CurlTextPtr = std::unique_ptr<char, CurlTextFree>;
