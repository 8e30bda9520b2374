#pragma once
// The owners of libcurl's URL handle and of the texts libcurl allocates for its caller
// (curl_url_get's parts), which only curl_free may give back.

#include <memory>

#include <curl/curl.h>

struct CurlUrlFree {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using CurlUrlPtr = std::unique_ptr<CURLU, CurlUrlFree>;

struct CurlTextFree {
    void operator()(char* text) const { curl_free(text); }
};
using CurlTextPtr = std::unique_ptr<char, CurlTextFree>;
