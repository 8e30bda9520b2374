#pragma once
// The page through which a web function of the assistant's service opens: a form of hidden
// fields, signed with the merchant's key, that posts itself to assistant_url +
// "queryFuncInfo" as soon as the browser has it.

#include <string>

struct FuncPageFields {
    std::string assistant_url;
    std::string func_code;
    std::string mer_id;
    std::string mer_dep_id;
    std::string timestamp; // "%Y%m%d%H%M%S" and the milliseconds as "%d"
    std::string rand;      // ten decimal digits
};

// The sign string of the page's members: funcCode, merDepId, merId, rand, timestamp and
// version "1.0" as name=value pairs in ascending name order joined by "&".
std::string func_page_sign_string(const FuncPageFields& fields);

// Signs with the key file (SHA1withRSA, Base64 in one line); "" when signing fails.
std::string func_page_signature(const FuncPageFields& fields, const std::string& key_path);

// Whether the service address is one the form may post to: http:// or https:// only.
bool is_web_address(const std::string& url);

// &, <, >, " and ' as character references; every other byte as it is.
std::string html_escape(const std::string& text);

// The page text: every value HTML-escaped. An assistant_url that is no web address gives an
// empty text (nothing is posted).
std::string build_func_page(const FuncPageFields& fields, const std::string& signature);
