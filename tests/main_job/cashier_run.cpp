// The main job: one payment through VemtoraConsole, its windows and the test gateway server,
// in a program folder of its own. By default on a private X server with xdotool as the
// cashier (scans a code that matches a gateway, confirms the result); with --display NAME
// the windows open on that display and a person plays the cashier (scan or type the code
// 134567890123456789 and press Enter, then confirm). Prints what the host got and exits with
// the console's exit code.

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "gateway/digest.h"
#include "tests/main_job/cashier_desk.h"

namespace {

std::string plain_lines(const std::string& gbk_log) {
    std::string out;
    for (char c : desk::utf8(gbk_log)) {
        if (c != '\r') {
            out += c;
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    std::string display;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--display") == 0 && i + 1 < argc) {
            display = argv[++i];
        }
    }
    const bool person = !display.empty();

    fakegw::FakeGateway server;
    server.set_gates(desk::test_gates());
    // The customer's wallet first reports the payment in progress; the order query then
    // finds it still paying once, and paid at the next look.
    server.push_reply("/pay", fakegw::Reply().set("payResultCode", "01"));
    server.push_query_states({"01", "00"});
    desk::CashierDesk cash_desk(server, 1280, display);

    const std::string request = desk::pay_request("RUNMAIN-" + std::to_string(time(nullptr)));
    int length = 0;
    std::string json = base64_decode(request.c_str(), static_cast<int>(request.size()), false,
                                     &length);
    json.resize(static_cast<size_t>(length));
    std::cout << "=== program folder " << cash_desk.folder() << ", display "
              << cash_desk.display() << (person ? " (a person is the cashier)" : " (xdotool is the cashier)")
              << "\n=== pay request\n" << json << "\n" << std::flush;

    std::vector<desk::Step> steps;
    if (!person) {
        steps.push_back({9097, [](const desk::Window& w) {
                             std::cout << "cashier: scans " << desk::kMatchingCode << "\n";
                             w.type(desk::kMatchingCode);
                             w.key("Return");
                         }});
        steps.push_back({7100, [](const desk::Window& w) {
                             std::cout << "cashier: confirms the paid order\n";
                             w.key("Return");
                         }});
    }
    desk::Outcome outcome = cash_desk.pay(request, steps, person ? 15 * 60 * 1000 : 90000);

    std::cout << "=== windows that appeared:";
    for (int id : outcome.windows) {
        std::cout << " " << id;
    }
    std::cout << "\n=== requests the gateway double received\n";
    for (const fakegw::RecordedRequest& r : server.requests()) {
        std::cout << r.method << " " << r.path << (r.verified ? " (signature verified)" : "")
                  << "\n";
    }
    std::cout << "=== answers the host got, in order\n";
    for (const std::string& answer : outcome.answers) {
        std::cout << answer;
    }
    std::cout << "=== console output line\n" << outcome.output;
    std::cout << "=== temp/payresp.txt (GBK, CR LF)\n" << plain_lines(outcome.payresp);
    std::cout << "=== log lines of this run\n" << plain_lines(outcome.log);
    std::cout << "=== exit code " << outcome.exit_code
              << (outcome.exit_code == 0 ? " (paid)" : " (not paid)") << "\n";
    return outcome.exit_code < 0 ? 3 : outcome.exit_code;
}
