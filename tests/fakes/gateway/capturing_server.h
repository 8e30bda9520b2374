#pragma once
// The listeners' cpp-httplib server. It reads each connection through a stream of its own
// (plain or TLS), which keeps the raw bytes of every request for the record (the library's
// header map is sorted by name, so only the raw head shows the order sent) and shows the
// library a neutral content type in place of a form one (the library refuses form bodies over
// 8 KiB and the client labels its JSON as a form).

#include <memory>
#include <string>

#include <httplib.h>
#include <openssl/ssl.h>

#include "platform/owners/ssl.h"

namespace fakegw {

class CapturingServer : public httplib::Server {
public:
    CapturingServer();
    // HTTPS with this certificate chain and key; is_valid() says whether they could be used.
    CapturingServer(const std::string& cert_file, const std::string& key_file);
    ~CapturingServer() override;

    bool is_valid() const override;
    // The raw bytes of the request being handled on this thread ("" outside a handler).
    static std::string current_raw_request();

private:
    bool process_and_close_socket(socket_t sock) override;

    SslCtxPtr ctx_;
    bool valid_ = true;
};

}  // namespace fakegw
