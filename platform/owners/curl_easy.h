#pragma once
// The owner of a libcurl easy handle: one per request, on the request function's stack, next
// to the header list and buffers that must outlive curl_easy_perform.

#include <memory>

#include <curl/curl.h>

struct CurlEasyFree {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
using CurlEasyPtr = std::unique_ptr<CURL, CurlEasyFree>;
