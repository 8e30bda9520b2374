#pragma once
// A plain-HTTP cpp-httplib server that also keeps the raw bytes of each request as they came
// off the socket, so the test record can show the request head exactly, header order
// included (the library's own header map is sorted by name).

#include <string>

#include <httplib.h>

namespace fakegw {

class CapturingServer : public httplib::Server {
public:
    // The raw bytes of the request being handled on this thread ("" outside a handler).
    static std::string current_raw_request();

private:
    bool process_and_close_socket(socket_t sock) override;
};

}  // namespace fakegw
