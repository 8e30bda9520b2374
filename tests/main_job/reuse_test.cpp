// The modeless cashier dialog of a reused sign-in in a host that runs a plain GLib loop:
// drawn and taking keys on the host's loop, a second pay returning 1 at once with its answer
// later, a pay from a host timer while the second's box is open refused, a third pay ending
// the second's window first, a re-entrant call from a callback refused, and the unload
// ending an open dialog.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "tests/main_job/cashier_desk.h"

namespace {

using desk::Step;
using desk::Window;

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        out.push_back(line);
    }
    return out;
}

TEST(ReusedSignIn, TheModelessDialogLivesOnTheHostsGlibLoop) {
    fakegw::FakeGateway server;
    server.set_gates(desk::test_gates());
    // the sign-in answers after a while, so its wait dialog is seen
    server.set_default_reply("/user_login",
                             fakegw::Reply().delay(std::chrono::milliseconds(2000)));
    desk::CashierDesk cash_desk(server, 1280);
    const std::vector<Step> steps = {
        // pay1: the modal dialog after the sign-in; the cashier cancels
        {9097, [](const Window& w) { w.key("Escape"); }},
        // pay2: the modeless dialog takes typing and Enter: an unknown code gets its box
        {9097, [](const Window& w) {
             w.type("99999");
             w.key("Return");
         },
         true},
        // while the box is open a pay comes from the host's timer: refused
        {9307, [&cash_desk](const Window& w) {
             const std::string trigger = cash_desk.folder() + "/pay-from-timer";
             std::ofstream{trigger};
             for (int i = 0; i < 200 && std::filesystem::exists(trigger); ++i) {
                 std::this_thread::sleep_for(std::chrono::milliseconds(25));
             }
             std::this_thread::sleep_for(std::chrono::milliseconds(300));
             w.key("Return");
         }},
        // pay3: a new modeless dialog; the customer's code pays at once
        {9097, [](const Window& w) {
             w.type(desk::kMatchingCode);
             w.key("Return");
         },
         true},
        {7100, [](const Window& w) { w.key("Return"); }},
    };
    const desk::Outcome outcome = cash_desk.run(GLIB_HOST_PATH, {}, steps, 60000);
    ASSERT_EQ("", outcome.wrong_window);
    EXPECT_TRUE(outcome.all_steps_ran) << outcome.diagnostics << "\n" << desk::utf8(outcome.log);
    EXPECT_EQ(0, outcome.exit_code) << outcome.errors;
    EXPECT_EQ((std::vector<std::string>{
                  "record 9999", "json 9999", "return pay1 1", // pay1 cancelled
                  "return pay2 1",                             // reuse: at once, no answer
                  "return payT 1",                             // refused: the box is open
                  "record 9999", "json 9999",                  // pay2's box, from the loop
                  "record 9999", "json 9999", "return pay3 1", // pay2's dialog ends first
                  "record 0000", "json 0000", "reentrant 1",   // pay3 paid, from the loop
                  "return pay4 1", "record 9999", "json 9999", // the unload ends pay4's
                  "unloaded"}),
              lines(outcome.output));
    // one sign-in for all four: the later ones reused it
    std::vector<std::string> paths;
    for (const fakegw::RecordedRequest& r : server.requests()) {
        if (r.path.rfind("/logo/", 0) != 0) {
            paths.push_back(r.path);
        }
    }
    EXPECT_EQ((std::vector<std::string>{"/user_login", "/pay"}), paths);
    EXPECT_EQ(desk::kMatchingCode, server.last_request("/pay").plain("accId"));
    EXPECT_EQ("GLIB-3", server.last_request("/pay").plain("merOrdId"));
    // the windows: the modal dialog, pay2's modeless one and its box, pay3's and its result,
    // and pay4's, which the unload ended
    EXPECT_EQ((std::vector<int>{9364, 9097, 9097, 9307, 9097, 7100}),
              std::vector<int>(outcome.windows.begin(),
                               outcome.windows.begin() +
                                   std::min<size_t>(6, outcome.windows.size())));
    EXPECT_NE(std::string::npos,
              outcome.log.find("vemtora_request called from inside an answer callback: ignored"));
    // the timer's pay: one error line, nothing of it sent or answered
    EXPECT_NE(std::string::npos,
              outcome.log.find("vemtora_request called while the open cashier dialog waits in "
                               "a window of its own: ignored"));
    EXPECT_EQ(std::string::npos, outcome.log.find("GLIB-T"));
}

} // namespace
