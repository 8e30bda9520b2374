// fake_assistant: the test server of the assistant's log-in service, on a free port of
// 127.0.0.1. Usage:
//   fake_assistant --client-key KEY [--port-file FILE] [--parent-pid PID]
// It prints "PORT <port>" and "READY" on standard output and into the port file (written
// whole, then renamed), and runs until SIGTERM, SIGINT, POST /__control/shutdown or the death
// of the parent process named by --parent-pid.

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include <httplib.h>

#include "tests/fakes/assistant/assistant_double.h"
#include "tests/fakes/gateway/capturing_server.h"
#include "tests/fakes/listener/listener_set.h"

namespace {

const char kHost[] = "127.0.0.1";

}  // namespace

int main(int argc, char** argv) {
    std::string client_key;
    std::string port_file;
    pid_t parent = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string arg = argv[i];
        if (arg == "--client-key") {
            client_key = argv[i + 1];
        } else if (arg == "--port-file") {
            port_file = argv[i + 1];
        } else if (arg == "--parent-pid") {
            parent = static_cast<pid_t>(std::strtol(argv[i + 1], nullptr, 10));
        } else {
            client_key.clear();
            break;
        }
    }
    if (client_key.empty() || argc % 2 == 0) {
        std::cerr << "usage: fake_assistant --client-key KEY [--port-file FILE] "
                     "[--parent-pid PID]\n";
        return 2;
    }
    const sigset_t stop_signals = fakesvc::block_stop_signals();

    fakeassist::AssistantDouble service(client_key);
    fakegw::CapturingServer server;
    fakesvc::ListenerSet listeners("fake_assistant");
    listeners.add("http", server);
    if (!listeners.bind(kHost)) {
        return 1;
    }
    const int port = listeners.port(0);
    std::string base = std::string("http://") + kHost + ":" + std::to_string(port);
    auto handler = [&service, base](const httplib::Request& req, httplib::Response& res) {
        fakeassist::HttpCall call;
        call.method = req.method;
        call.path = req.path;
        call.target = req.target;
        call.body = req.body;
        call.raw_request = fakegw::CapturingServer::current_raw_request();
        call.base_url = base;
        // every compression would be the library's own; the double sends plain bodies
        const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
        fakeassist::HttpAnswer answer = service.handle(call);
        if (answer.delay_ms > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(answer.delay_ms));
        }
        res.status = answer.status;
        res.set_content(answer.body, answer.content_type);
    };
    server.Get(".*", handler);
    server.Post(".*", handler);
    server.set_payload_max_length(1u << 20);
    if (listeners.announce(port_file, false)) {
        listeners.wait_for_stop(stop_signals, parent, [&service] {
            return service.stop_requested();
        });
    }
    listeners.stop();
    return 0;
}
