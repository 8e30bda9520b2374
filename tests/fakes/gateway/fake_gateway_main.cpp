// fake_gateway: the test gateway server. HTTP and HTTPS listeners on 127.0.0.1, each on a free
// port, all answering from one GatewayDouble. Usage:
//   fake_gateway --merchant-pub FILE --server-key FILE [--tls NAME CERT KEY]...
//                [--port-file FILE] [--parent-pid PID]
// It prints "PORT <name> <port>" for every listener ("http" first), then "READY", on standard
// output and into the port file (written whole, then renamed), and runs until SIGTERM, SIGINT,
// POST /__control/shutdown or the death of the parent process named by --parent-pid.

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <httplib.h>

#include "tests/fakes/gateway/capturing_server.h"
#include "tests/fakes/gateway/gateway_double.h"
#include "tests/fakes/listener/listener_set.h"

namespace {

struct TlsSpec {
    std::string name;
    std::string cert;
    std::string key;
};

const char kHost[] = "127.0.0.1";
constexpr size_t kMaxBody = 16 * 1024 * 1024;

// cpp-httplib adds the socket addresses to the request's headers.
bool is_pseudo_header(const std::string& name) {
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
           name == "LOCAL_PORT";
}

void answer(fakegw::GatewayDouble& gateway, const std::string& name, const std::string& base,
            const httplib::Request& req, httplib::Response& res) {
    fakegw::HttpCall call;
    call.listener = name;
    call.base_url = base;
    call.method = req.method;
    call.path = req.path;
    call.target = req.target;
    call.body = req.body;
    call.remote = req.remote_addr;
    call.raw_request = fakegw::CapturingServer::current_raw_request();
    for (const auto& header : req.headers) {
        if (!is_pseudo_header(header.first)) {
            call.headers.emplace_back(header.first, header.second);
        }
    }
    // cpp-httplib compresses some content types on its own when the client offers gzip; every
    // compression must be the script's, so the offer is withdrawn once it has been recorded.
    const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");

    fakegw::HttpAnswer reply = gateway.handle(call);
    if (reply.delay_ms > 0) {
        gateway.wait(reply.delay_ms);
    }
    res.status = reply.status;
    for (const auto& header : reply.headers) {
        res.set_header(header.first.c_str(), header.second);
    }
    if (reply.cut_after >= 0 && static_cast<size_t>(reply.cut_after) < reply.body.size()) {
        auto body = std::make_shared<std::string>(std::move(reply.body));
        size_t cut = static_cast<size_t>(reply.cut_after);
        // The declared length is the whole body; the provider stops half way, and a provider
        // that returns false makes the server drop the connection.
        res.set_content_provider(
            body->size(), reply.content_type,
            [body, cut](size_t offset, size_t length, httplib::DataSink& sink) {
                if (offset >= cut) {
                    return false;
                }
                size_t count = std::min(length, cut - offset);
                sink.write(body->data() + offset, count);
                return true;
            });
        return;
    }
    res.set_content(reply.body, reply.content_type);
}

void route(httplib::Server& server, fakegw::GatewayDouble& gateway, const std::string& name,
           const std::string& base) {
    auto handler = [&gateway, name, base](const httplib::Request& req, httplib::Response& res) {
        answer(gateway, name, base, req, res);
    };
    server.Get(".*", handler);
    server.Post(".*", handler);
    server.Put(".*", handler);
    server.Delete(".*", handler);
    server.Patch(".*", handler);
    server.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
            res.status = 500;
            res.set_content("exception in the test gateway", "text/plain");
        });
    server.set_payload_max_length(kMaxBody);
    server.set_keep_alive_max_count(20);
}

bool parse_arguments(int argc, char** argv, std::string* merchant_pub, std::string* server_key,
                     std::vector<TlsSpec>* tls, std::string* port_file, pid_t* parent) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](std::string* out) {
            if (i + 1 >= argc) {
                return false;
            }
            *out = argv[++i];
            return true;
        };
        if (arg == "--merchant-pub") {
            if (!value(merchant_pub)) {
                return false;
            }
        } else if (arg == "--server-key") {
            if (!value(server_key)) {
                return false;
            }
        } else if (arg == "--port-file") {
            if (!value(port_file)) {
                return false;
            }
        } else if (arg == "--parent-pid") {
            std::string text;
            if (!value(&text)) {
                return false;
            }
            *parent = static_cast<pid_t>(std::strtol(text.c_str(), nullptr, 10));
        } else if (arg == "--tls") {
            TlsSpec spec;
            if (!value(&spec.name) || !value(&spec.cert) || !value(&spec.key)) {
                return false;
            }
            tls->push_back(spec);
        } else {
            return false;
        }
    }
    return !merchant_pub->empty() && !server_key->empty();
}

}  // namespace

int main(int argc, char** argv) {
    std::string merchant_pub;
    std::string server_key;
    std::string port_file;
    std::vector<TlsSpec> tls;
    pid_t parent = 0;
    if (!parse_arguments(argc, argv, &merchant_pub, &server_key, &tls, &port_file, &parent)) {
        std::cerr << "usage: fake_gateway --merchant-pub FILE --server-key FILE "
                     "[--tls NAME CERT KEY]... [--port-file FILE] [--parent-pid PID]\n";
        return 2;
    }
    const sigset_t stop_signals = fakesvc::block_stop_signals();

    fakegw::GatewayDouble gateway(merchant_pub, server_key);
    std::string error;
    if (!gateway.load_keys(&error)) {
        std::cerr << "fake_gateway: " << error << "\n";
        return 1;
    }

    std::vector<std::string> names{"http"};
    std::vector<std::unique_ptr<fakegw::CapturingServer>> servers;
    servers.push_back(std::make_unique<fakegw::CapturingServer>());
    for (const TlsSpec& spec : tls) {
        servers.push_back(std::make_unique<fakegw::CapturingServer>(spec.cert, spec.key));
        if (!servers.back()->is_valid()) {
            std::cerr << "fake_gateway: cannot use the certificate " << spec.cert << "\n";
            return 1;
        }
        names.push_back(spec.name);
    }
    fakesvc::ListenerSet listeners("fake_gateway");
    for (size_t i = 0; i < servers.size(); ++i) {
        listeners.add(names[i], *servers[i]);
    }
    if (!listeners.bind(kHost)) {
        return 1;
    }
    for (size_t i = 0; i < servers.size(); ++i) {
        std::string scheme = names[i] == "http" ? "http" : "https";
        route(*servers[i], gateway, names[i],
              scheme + "://" + kHost + ":" + std::to_string(listeners.port(i)));
    }
    if (listeners.announce(port_file, true)) {
        listeners.wait_for_stop(stop_signals, parent, [&gateway] {
            return gateway.stop_requested();
        });
    }
    gateway.request_stop();
    listeners.stop();
    return 0;
}
