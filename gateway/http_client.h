#pragma once
// HttpClient: the one road to the gateway server and the programs' own services, over
// libcurl, HTTP and HTTPS only. Each request has its own easy handle; clients share nothing,
// so each thread may run its own. download_to_file fetches a URL into a file.
//
// Always: the certificate and host name of an HTTPS server are verified (against the
// system's CA store, or the CA file the caller names: the "ca_file" setting of the
// configuration, for the local test servers; never one from the environment); connect
// and total time-outs are set (defaults 15 s to connect, 60 s in all, 300 s for a download;
// in milliseconds from VEMTORA_HTTP_CONNECT_TIMEOUT_MS, VEMTORA_HTTP_TIMEOUT_MS and
// VEMTORA_DOWNLOAD_TIMEOUT_MS when given; settings are read at each request); gzip and deflate
// replies are decoded. A failure writes one "dwError = <code> (<text>)" line to the log and
// to standard error, never to standard output, which carries the console's answer.

#include <cstddef>
#include <string>

// Results of HttpClient and download_to_file. Callers compare them: never renumber.
enum HttpResult : int {
    kHttpOk = 0,      // the whole reply arrived
    kHttpFailed = 1,  // URL not http(s), connection, TLS or certificate failure, over the cap
    kHttpTimeout = 2, // connect or total time-out
};

// A reply larger than this fails with kHttpFailed: no server reply of ours comes near it.
constexpr size_t kHttpReplyCap = 8u << 20;
// The default size cap of download_to_file (update files are the largest).
constexpr size_t kDownloadCap = 256u << 20;

class HttpClient {
public:
    // agent: the User-Agent of every request; the system passes "client". ca_file: the CA
    // certificates HTTPS trusts, empty for the system's store.
    explicit HttpClient(std::string agent, std::string ca_file = std::string());
    virtual ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Sends body (every byte, as given) with the verb to the URL, with the headers
    // "Accept: *,*/*", "Accept-Language: zh-cn", "Content-Type:
    // application/x-www-form-urlencoded" and "Accept-Encoding: gzip, deflate" in this
    // order. Whatever the status code, the reply body is the reply: reply receives it
    // converted from UTF-8 to the local code page (empty on failure). Redirects are not
    // followed. kHttpOk, kHttpFailed or kHttpTimeout.
    int request(const std::string& verb, const std::string& url, const std::string& body,
                std::string& reply);
    int post(const std::string& url, const std::string& body, std::string& reply);

    // The same, with the reply bytes as they arrived (content coding undone, zero bytes
    // kept), for callers that parse the UTF-8 reply themselves.
    int request_bytes(const std::string& verb, const std::string& url, const std::string& body,
                      std::string& reply_bytes);
    int post_bytes(const std::string& url, const std::string& body, std::string& reply_bytes);

private:
    std::string agent_;
    std::string ca_file_;
};

// Where download_to_file follows a redirect. From https it never goes to http.
enum class Redirects {
    kHttpOrHttps, // from http to http or https, from https to https
    kSameScheme,  // only to the scheme of the URL asked for
};

// Fetches url (http or https; up to 5 redirects, as redirects says) into path: the
// bytes go to a temporary file beside path, which replaces path only once the whole body
// arrived with a 2xx status. A reply over max_bytes, any other status and every transport
// failure leave path as it was. time_limit_ms, when above 0, shortens the total time-out
// of the download (a shorter setting still wins); ca_file as for HttpClient. kHttpOk,
// kHttpFailed or kHttpTimeout.
int download_to_file(const std::string& url, const std::string& path,
                     size_t max_bytes = kDownloadCap, long time_limit_ms = 0,
                     Redirects redirects = Redirects::kHttpOrHttps,
                     const std::string& ca_file = std::string());
