/*
 * Builds the HTML page that sends a signed request to the assistant's service as soon as a browser
 * loads it. The fields are signed first, and the signature is then passed to build_func_page
 * together with the same fields, since the form must carry exactly the values that were signed.
 */
#include "assistant/func_page.h"

#include <json/value.h>

#include "gateway/gateway.h"

std::string func_page_sign_string(const FuncPageFields& fields) {
    Json::Value page(Json::objectValue);
    page["funcCode"] = fields.func_code;
    page["merId"] = fields.mer_id;
    page["merDepId"] = fields.mer_dep_id;
    page["rand"] = fields.rand;
    page["timestamp"] = fields.timestamp;
    // Must stay equal to the version field of the form, which is written separately in
    // build_func_page.
    page["version"] = "1.0";
    std::string sign_string;
    sign_content_build(json_styled_write(page), sign_string);
    return sign_string;
}

// An empty result stands for failure, be it an empty key path or a signing that did not succeed.
std::string func_page_signature(const FuncPageFields& fields, const std::string& key_path) {
    std::string signature;
    if (key_path.empty() || !rsa_sign_file(func_page_sign_string(fields), key_path, signature)) {
        return std::string();
    }
    return signature;
}

bool is_web_address(const std::string& url) {
    auto starts = [&url](const char* scheme) {
        return url.compare(0, std::char_traits<char>::length(scheme), scheme) == 0;
    };
    return starts("http://") || starts("https://");
}

std::string html_escape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // A single pass leaves the inserted entities alone: "a&b" becomes "a&amp;b" and its new
    // ampersand is not escaped again.
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

namespace {

std::string hidden_field(const char* name, const std::string& value, bool two_blanks = false) {
    return std::string("<input type=\"hidden\"") + (two_blanks ? "  " : " ") + "name=\"" + name +
           "\" value=\"" + html_escape(value) + "\"/>";
}

} // namespace

std::string build_func_page(const FuncPageFields& fields, const std::string& signature) {
    if (!is_web_address(fields.assistant_url)) {
        return std::string();
    }
    // The page name is appended directly, so assistant_url has to end with a slash.
    return "<html><head></head><body><form  action=\"" +
           html_escape(fields.assistant_url + "queryFuncInfo") + "\" method=\"post\">" +
           hidden_field("merId", fields.mer_id) + hidden_field("merDepId", fields.mer_dep_id) +
           hidden_field("timestamp", fields.timestamp) + hidden_field("rand", fields.rand) +
           hidden_field("funcCode", fields.func_code) + hidden_field("version", "1.0") +
           hidden_field("signContent", signature, true) +
           "</form><script type=\"text/javascript\">document.forms[0].submit();</script>"
           "</body></html>";
}
