#include "gateway/http_client.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <strings.h>

#include "gateway/curl_library.h"
#include "gateway/logger.h"
#include "platform/platform.h"

namespace {

// All limits are in milliseconds: 15 seconds to connect, 60 seconds for a whole request, five
// minutes for a whole download.
constexpr long kDefaultConnectMs = 15000;
constexpr long kDefaultTotalMs = 60000;
constexpr long kDefaultDownloadMs = 300000;
constexpr long kMaxRedirects = 5;

struct Settings {
    std::string ca_file;
    long connect_ms = kDefaultConnectMs;
    long total_ms = kDefaultTotalMs;
    long download_ms = kDefaultDownloadMs;
};

// Accepts only a positive decimal number that fills the whole text: "2500" gives 2500, while
// "2500ms", "0" and "-5" give the fallback, as does an unset or empty variable.
long env_milliseconds(const char* name, long fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text) {
        return fallback;
    }
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    return (*end == '\0' && value > 0) ? value : fallback;
}

// The time-outs are read at each transfer, so a test can shorten them for one case;
// nothing in the programs changes the environment while they run. The trusted CA file
// never comes from the environment: it is the caller's, from the configuration files.
Settings settings(const std::string& ca_file) {
    Settings r;
    r.ca_file = ca_file;
    r.connect_ms = env_milliseconds("VEMTORA_HTTP_CONNECT_TIMEOUT_MS", kDefaultConnectMs);
    r.total_ms = env_milliseconds("VEMTORA_HTTP_TIMEOUT_MS", kDefaultTotalMs);
    r.download_ms = env_milliseconds("VEMTORA_DOWNLOAD_TIMEOUT_MS", kDefaultDownloadMs);
    return r;
}

// libcurl's calls; only once curl_ready() said it is loaded.
const CurlLibrary& calls() {
    return *curl_library();
}

// "http" or "https" for a URL of those schemes, else "".
std::string http_scheme(const std::string& url) {
    CurlUrlPtr parsed(calls().url());
    if (!parsed || calls().url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        return std::string();
    }
    char* scheme = nullptr;
    if (calls().url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK) {
        return std::string();
    }
    CurlTextPtr owned(scheme);
    if (strcasecmp(scheme, "http") == 0) {
        return "http";
    }
    return strcasecmp(scheme, "https") == 0 ? "https" : std::string();
}

bool is_http_url(const std::string& url) {
    return !http_scheme(url).empty();
}

// The code is not always the outcome of a transfer: callers also pass a fitting CURLcode for
// failures found before or after one, such as a missing handle or a refused status.
void report(CURLcode code, const std::string& text) {
    const std::string line =
        "dwError = " + std::to_string(static_cast<int>(code)) + " (" + text + ")";
    write_log(line, kLogError);
    std::fprintf(stderr, "%s\n", line.c_str());
}

// libcurl is loaded at the first transfer; one that cannot be loaded fails each transfer
// with its reason.
bool curl_ready() {
    std::string why;
    if (curl_library(&why)) {
        return true;
    }
    report(CURLE_FAILED_INIT, why);
    return false;
}

// Where the reply bytes go: a string or a file, never more than cap bytes.
struct Sink {
    // One of text and file is set by the caller; on_data looks at text first and otherwise writes
    // to file without a null test.
    std::string* text = nullptr;
    platform::TempFileFor* file = nullptr;
    size_t cap = 0;
    size_t received = 0;
    bool over_cap = false;
};

// libcurl's write callback: returning anything but the size offered aborts the transfer. Since
// received never exceeds cap, the subtraction cannot wrap, whereas adding n to received could.
// With a cap of 100 and 90 received, a chunk of 10 is taken and one of 11 stops the transfer.
size_t on_data(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    if (n > sink->cap - sink->received) {
        // A failed file write also returns 0, and libcurl reports both with the same code; this
        // flag lets perform tell them apart.
        sink->over_cap = true;
        return 0; // stops the transfer
    }
    sink->received += n;
    if (sink->text) {
        sink->text->append(data, n);
    } else if (!sink->file->write(data, n)) {
        return 0;
    }
    return n;
}

// What every transfer sets; false when an option a request cannot do without is refused.
bool set_common(CURL* curl, const std::string& url, const std::string& agent, const Settings& s,
                long total_ms, Sink& sink, char* error_buffer) {
    bool ok = calls().easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer) == CURLE_OK &&
              calls().easy_setopt(curl, CURLOPT_URL, url.c_str()) == CURLE_OK &&
              calls().easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
              calls().easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
              calls().easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
              calls().easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, s.connect_ms) == CURLE_OK &&
              calls().easy_setopt(curl, CURLOPT_TIMEOUT_MS, total_ms) == CURLE_OK &&
              calls().easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                               static_cast<curl_off_t>(sink.cap)) == CURLE_OK &&
              calls().easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "gzip, deflate") == CURLE_OK;
    if (ok && !s.ca_file.empty()) {
        ok = calls().easy_setopt(curl, CURLOPT_CAINFO, s.ca_file.c_str()) == CURLE_OK;
    }
    // Time-outs by signal would disturb the host process, and signals reach any thread.
    calls().easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    calls().easy_setopt(curl, CURLOPT_USERAGENT, agent.c_str());
    calls().easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_data);
    calls().easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    return ok;
}

// Runs the transfer and maps its outcome to our results, with the diagnostic line.
int perform(CURL* curl, const Sink& sink, const char* error_buffer) {
    const CURLcode code = calls().easy_perform(curl);
    if (code == CURLE_OK) {
        return kHttpOk;
    }
    if (sink.over_cap || code == CURLE_FILESIZE_EXCEEDED) {
        report(code, "reply larger than " + std::to_string(sink.cap) + " bytes");
        return kHttpFailed;
    }
    report(code, *error_buffer ? error_buffer : calls().easy_strerror(code));
    return code == CURLE_OPERATION_TIMEDOUT ? kHttpTimeout : kHttpFailed;
}

} // namespace

HttpClient::HttpClient(std::string agent, std::string ca_file)
    : agent_(std::move(agent)), ca_file_(std::move(ca_file)) {}

HttpClient::~HttpClient() = default;

// The conversion runs on failure too; bytes is then empty, so no text from an earlier call stays
// in reply.
int HttpClient::request(const std::string& verb, const std::string& url, const std::string& body,
                        std::string& reply) {
    std::string bytes;
    const int result = request_bytes(verb, url, body, bytes);
    reply = platform::utf8_to_gbk_text(bytes);
    return result;
}

int HttpClient::post(const std::string& url, const std::string& body, std::string& reply) {
    return request("POST", url, body, reply);
}

// Leaves out the code page conversion, for callers that need the bytes as the server sent them,
// for instance to compute a MAC over them.
int HttpClient::post_bytes(const std::string& url, const std::string& body,
                           std::string& reply_bytes) {
    return request_bytes("POST", url, body, reply_bytes);
}

int HttpClient::request_bytes(const std::string& verb, const std::string& url,
                              const std::string& body, std::string& reply_bytes) {
    reply_bytes.clear();
    if (!curl_ready() || !is_http_url(url)) {
        return kHttpFailed;
    }
    CurlEasyPtr curl(calls().easy_init());
    if (!curl) {
        report(CURLE_FAILED_INIT, "no transfer handle");
        return kHttpFailed;
    }
    std::string received;
    Sink sink;
    sink.text = &received;
    sink.cap = kHttpReplyCap;
    char error_buffer[CURL_ERROR_SIZE] = "";

    CurlSlistPtr headers;
    for (const char* header :
         {"Accept: *,*/*", "Accept-Language: zh-cn",
          "Content-Type: application/x-www-form-urlencoded", "Accept-Encoding: gzip, deflate",
          "Expect:"}) { // no 100-continue round: the body goes at once
        curl_slist* list = calls().slist_append(headers.get(), header);
        if (!list) {
            report(CURLE_OUT_OF_MEMORY, "header list");
            return kHttpFailed;
        }
        headers.release();
        headers.reset(list);
    }

    const Settings s = settings(ca_file_);
    if (!set_common(curl.get(), url, agent_, s, s.total_ms, sink, error_buffer) ||
        calls().easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get()) != CURLE_OK) {
        report(CURLE_BAD_FUNCTION_ARGUMENT, error_buffer);
        return kHttpFailed;
    }
    calls().easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 0L);
    if (verb == "POST") {
        calls().easy_setopt(curl.get(), CURLOPT_POST, 1L);
    } else {
        calls().easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, verb.c_str());
    }
    if (verb != "GET" || !body.empty()) {
        calls().easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.data());
        calls().easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(body.size()));
    }

    const int result = perform(curl.get(), sink, error_buffer);
    if (result == kHttpOk) {
        reply_bytes.swap(received);
    }
    return result;
}

int download_to_file(const std::string& url, const std::string& path, size_t max_bytes,
                     long time_limit_ms, Redirects redirects, const std::string& ca_file) {
    if (!curl_ready()) {
        return kHttpFailed;
    }
    const std::string scheme = http_scheme(url);
    if (scheme.empty()) {
        return kHttpFailed;
    }
    // A download that began over https never goes on in the clear.
    const std::string redirect_schemes =
        redirects == Redirects::kSameScheme || scheme == "https" ? scheme
                                                                 : std::string("http,https");
    CurlEasyPtr curl(calls().easy_init());
    if (!curl) {
        report(CURLE_FAILED_INIT, "no transfer handle");
        return kHttpFailed;
    }
    platform::TempFileFor file(path);
    if (!file.ok()) {
        report(CURLE_WRITE_ERROR, "cannot create a file beside " + path);
        return kHttpFailed;
    }
    Sink sink;
    sink.file = &file;
    sink.cap = max_bytes;
    char error_buffer[CURL_ERROR_SIZE] = "";
    const Settings s = settings(ca_file);
    const long total_ms =
        time_limit_ms > 0 && time_limit_ms < s.download_ms ? time_limit_ms : s.download_ms;
    if (!set_common(curl.get(), url, "client", s, total_ms, sink, error_buffer) ||
        calls().easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L) != CURLE_OK ||
        calls().easy_setopt(curl.get(), CURLOPT_MAXREDIRS, kMaxRedirects) != CURLE_OK ||
        calls().easy_setopt(curl.get(), CURLOPT_REDIR_PROTOCOLS_STR, redirect_schemes.c_str()) !=
            CURLE_OK ||
        calls().easy_setopt(curl.get(), CURLOPT_FAILONERROR, 1L) != CURLE_OK) {
        report(CURLE_BAD_FUNCTION_ARGUMENT, error_buffer);
        return kHttpFailed;
    }
    const int result = perform(curl.get(), sink, error_buffer);
    if (result != kHttpOk) {
        return result;
    }
    long status = 0;
    calls().easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299) {
        report(CURLE_HTTP_RETURNED_ERROR, "status " + std::to_string(status));
        return kHttpFailed;
    }
    if (!file.commit()) {
        report(CURLE_WRITE_ERROR, "cannot write " + path);
        return kHttpFailed;
    }
    return kHttpOk;
}
