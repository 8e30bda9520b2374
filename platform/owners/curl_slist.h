#pragma once
// The owner of a libcurl string list (request headers): the whole list goes at once.

#include <memory>

#include <curl/curl.h>

struct CurlSlistFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlSlistPtr = std::unique_ptr<curl_slist, CurlSlistFree>;
