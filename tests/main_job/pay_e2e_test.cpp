// Whole payments through VemtoraConsole and the library's windows, a cashier played by
// xdotool, against the test gateway server: for each main path and both layouts, the exit
// code, the windows in order, every answer the host got, the payment result file and the
// requests the server received.

#include <gtest/gtest.h>
#include <json/json.h>
#include <memory>

#include "platform/codepage.h"
#include "gateway/digest.h"
#include "tests/main_job/cashier_desk.h"

namespace {

using desk::Step;
using desk::Window;

// One screen width the desk can run at, with the window numbers the test expects there. Only width
// goes to CashierDesk; the other numbers are expectations and click positions, so they must change
// together with the library's windows.
struct Layout {
    const char* name;
    int width;
    int wait;    // sign-in wait dialog
    int channel; // main cashier dialog
    int close_x; // its close key, pixels in the window
    int close_y;
};

// The widths 1024 and 1023 are neighbours on purpose of the check: one pixel less makes the test
// expect 9365 and 9368 in place of 9364 and 9097.
const Layout kLarge{"large", 1024, 9364, 9097, 984, 36};
const Layout kSmall{"small", 1023, 9365, 9368, 696, 30};

// These windows carry the same number in both layouts, which is why they are constants and not
// Layout fields.
constexpr int kMessageBox = 9307;
constexpr int kFailureBox = 9300;
constexpr int kPayDone = 7100;
constexpr int kCashNow = 7000;

// One path, run once per layout. Window numbers depend on the layout, so steps and windows are
// functions of it; exit code, answers and requests must come out the same at either width.
struct PathRow {
    const char* name;
    // scripts the server (and the desk's configuration) for the path
    std::function<void(fakegw::FakeGateway&, desk::CashierDesk&)> setup;
    // the cashier's steps, given the layout
    std::function<std::vector<Step>(const Layout&)> steps;
    // It is 0 just in the rows whose last window is kPayDone, and 1 in the rest.
    int exit_code;
    std::function<std::vector<int>(const Layout&)> windows;
    // These codes do not follow exit_code: pay_failed_99 expects "0000" twice and still exits with
    // 1.
    std::vector<std::string> answer_codes;  // "resultCode" of each PayResp answer, in order
    std::vector<std::string> request_paths; // operation requests the server received
};

// The step keeps the bare pointer and uses it when the window appears, so key must outlive the
// call; string literals do.
Step press(int window, const char* key) {
    return {window, [key](const Window& w) { w.key(key); }};
}

// The code is copied into the step, because the step runs long after the argument may be gone.
// Return is sent separately to submit what was typed.
Step scan(int window, const std::string& code) {
    return {window, [code](const Window& w) {
                w.type(code);
                w.key("Return");
            }};
}

// The sign-in answer comes after a while, so the wait dialog is seen.
void slow_sign_in(fakegw::FakeGateway& server) {
    server.set_default_reply("/user_login", fakegw::Reply().delay(std::chrono::milliseconds(2000)));
}

// Queues one answer for /pay. The description is set whatever the code is, so rows using this
// differ in payResultCode alone.
void pay_reply(fakegw::FakeGateway& server, const char* pay_result_code) {
    slow_sign_in(server);
    server.push_reply("/pay", fakegw::Reply()
                                  .set("payResultCode", pay_result_code)
                                  .set("payResultDesc", "余额不足"));
}

// Steps name just the windows the cashier acts on: the wait dialog and kCashNow are expected in
// windows but get no step. Windows lists a dialog once when it opens, not again when a box above
// it closes.
const PathRow kPaths[] = {
    {"configuration_failure",
     [](fakegw::FakeGateway&, desk::CashierDesk& d) { d.set_merchants(""); },
     [](const Layout&) { return std::vector<Step>{press(kMessageBox, "Return")}; }, 1,
     [](const Layout&) { return std::vector<int>{kMessageBox}; }, {"9999"}, {}},
    {"sign_in_refused",
     [](fakegw::FakeGateway& s, desk::CashierDesk&) {
         s.set_default_reply("/user_login", fakegw::Reply::result("1001", "商户未开通")
                                                .delay(std::chrono::milliseconds(2000)));
     },
     [](const Layout&) { return std::vector<Step>{press(kMessageBox, "Return")}; }, 1,
     [](const Layout& l) { return std::vector<int>{l.wait, kMessageBox}; }, {"9999"},
     {"/user_login"}},
    {"paid_at_once", [](fakegw::FakeGateway& s, desk::CashierDesk&) { pay_reply(s, "00"); },
     [](const Layout& l) {
         return std::vector<Step>{scan(l.channel, desk::kMatchingCode), press(kPayDone, "Return")};
     },
     0, [](const Layout& l) { return std::vector<int>{l.wait, l.channel, kPayDone}; },
     {"0000"}, {"/user_login", "/pay"}},
    {"in_progress_then_paid",
     [](fakegw::FakeGateway& s, desk::CashierDesk&) {
         pay_reply(s, "01");
         // The payment starts as "01", and this single query state turns it into "00", so exactly
         // one /trans_query is expected before kPayDone.
         s.push_query_states({"00"});
     },
     [](const Layout& l) {
         return std::vector<Step>{scan(l.channel, desk::kMatchingCode), press(kPayDone, "Return")};
     },
     0, [](const Layout& l) { return std::vector<int>{l.wait, l.channel, kCashNow, kPayDone}; },
     {"0000"}, {"/user_login", "/pay", "/trans_query"}},
    {"pay_failed_99", [](fakegw::FakeGateway& s, desk::CashierDesk&) { pay_reply(s, "99"); },
     [](const Layout& l) {
         return std::vector<Step>{scan(l.channel, desk::kMatchingCode),
                                  press(kFailureBox, "Return")};
     },
     1, [](const Layout& l) { return std::vector<int>{l.wait, l.channel, kFailureBox}; },
     {"0000", "0000"}, {"/user_login", "/pay"}},
    {"pay_transport_failure",
     [](fakegw::FakeGateway& s, desk::CashierDesk&) {
         slow_sign_in(s);
         // an answer that is no reply at all: the request failed; the order query, asked
         // once since the server may have taken the money, finds it not paid
         s.push_reply("/pay", fakegw::Reply::raw("<html>busy</html>"));
         s.push_query_states({"99"});
     },
     [](const Layout& l) {
         return std::vector<Step>{scan(l.channel, desk::kMatchingCode),
                                  press(kMessageBox, "Return")};
     },
     1, [](const Layout& l) { return std::vector<int>{l.wait, l.channel, kMessageBox}; },
     {"9999", "9999"}, {"/user_login", "/pay", "/trans_query"}},
    {"pay_reply_lost_but_paid",
     [](fakegw::FakeGateway& s, desk::CashierDesk&) {
         slow_sign_in(s);
         // no readable reply, but the order query finds the order paid
         s.push_reply("/pay", fakegw::Reply::raw("<html>busy</html>"));
         s.push_query_states({"00"});
     },
     [](const Layout& l) {
         return std::vector<Step>{scan(l.channel, desk::kMatchingCode), press(kPayDone, "Return")};
     },
     0, [](const Layout& l) { return std::vector<int>{l.wait, l.channel, kPayDone}; },
     {"0000"}, {"/user_login", "/pay", "/trans_query"}},
    {"no_gateway_matched_then_esc",
     [](fakegw::FakeGateway& s, desk::CashierDesk&) { slow_sign_in(s); },
     [](const Layout& l) {
         // The code must match none of the test gates, so no /pay is sent. After the box the same
         // cashier dialog is still open and needs its own Escape. That Escape alone gives one
         // "9999", as in cancel_by_esc; the box accounts for the other.
         return std::vector<Step>{scan(l.channel, "99999"), press(kMessageBox, "Return"),
                                  press(l.channel, "Escape")};
     },
     1, [](const Layout& l) { return std::vector<int>{l.wait, l.channel, kMessageBox}; },
     {"9999", "9999"}, {"/user_login"}},
    {"cancel_by_esc", [](fakegw::FakeGateway& s, desk::CashierDesk&) { slow_sign_in(s); },
     [](const Layout& l) { return std::vector<Step>{press(l.channel, "Escape")}; }, 1,
     [](const Layout& l) { return std::vector<int>{l.wait, l.channel}; }, {"9999"},
     {"/user_login"}},
    {"cancel_by_close_key", [](fakegw::FakeGateway& s, desk::CashierDesk&) { slow_sign_in(s); },
     [](const Layout& l) {
         // The layout is captured by value, so the step carries its own coordinates, for example
         // 984, 36 in the large window.
         return std::vector<Step>{
             {l.channel, [l](const Window& w) { w.click(l.close_x, l.close_y); }}};
     },
     1, [](const Layout& l) { return std::vector<int>{l.wait, l.channel}; }, {"9999"},
     {"/user_login"}},
};

// Both pointers refer to constants at namespace scope, so a Case can be copied freely and stays
// valid for the whole run.
struct Case {
    const PathRow* path;
    const Layout* layout;
};

// Pairs each row with both layouts: 10 rows give 20 cases.
std::vector<Case> all_cases() {
    std::vector<Case> cases;
    for (const PathRow& path : kPaths) {
        cases.push_back({&path, &kLarge});
        cases.push_back({&path, &kSmall});
    }
    return cases;
}

// GoogleTest finds this by argument-dependent lookup and prints "paid_at_once large" rather than
// the bytes of two pointers.
void PrintTo(const Case& c, std::ostream* os) { *os << c.path->name << " " << c.layout->name; }

class PayThroughConsole : public ::testing::TestWithParam<Case> {};

// Decodes just the first output line, or all of the output if it has no line feed. The text is cut
// to the reported length, and a negative length is raised to 0 first, since as a size_t it would
// become huge.
std::string decoded_output(const std::string& output) {
    std::string line = output.substr(0, output.find('\n'));
    int length = 0;
    std::string text = base64_decode(line.c_str(), static_cast<int>(line.size()), false, &length);
    text.resize(static_cast<size_t>(std::max(length, 0)));
    return text;
}

TEST_P(PayThroughConsole, RunsItsPathWithItsWindowsAndAnswers) {
    const PathRow& path = *GetParam().path;
    const Layout& layout = *GetParam().layout;
    const std::string order_id = std::string("E2E-") + path.name;
    fakegw::FakeGateway server;
    server.set_gates(desk::test_gates());
    desk::Outcome outcome;
    {
        // The desk lives only in this block, while outcome and server outlive it for the checks
        // below. Setup has to come before pay, so that replies and configuration are in place when
        // the first request goes out.
        desk::CashierDesk cash_desk(server, layout.width);
        path.setup(server, cash_desk);
        outcome = cash_desk.pay(desk::pay_request(order_id), path.steps(layout), 40000);
    }

    // A wrong window stops the test here, as the later comparisons would only repeat the same
    // failure.
    ASSERT_EQ("", outcome.wrong_window);
    EXPECT_TRUE(outcome.all_steps_ran) << outcome.diagnostics << "\n" << desk::utf8(outcome.log);
    EXPECT_EQ(path.exit_code, outcome.exit_code);
    EXPECT_EQ(path.windows(layout), outcome.windows);

    std::vector<std::string> codes;
    for (const std::string& answer : outcome.answers) {
        Json::Value value;
        ASSERT_TRUE(Json::Reader().parse(answer, value)) << answer;
        codes.push_back(value["resultCode"].asString());
        if (value["resultCode"].asString() == "9999") {
            EXPECT_EQ("操作失败", value["resultDesc"].asString());
        }
    }
    EXPECT_EQ(path.answer_codes, codes);
    // the console prints the last answer; the result file holds it in GBK with CR LF
    ASSERT_FALSE(outcome.answers.empty());
    EXPECT_EQ(outcome.answers.back(), decoded_output(outcome.output));
    std::string expected_file;
    // Replacing byte by byte is sound in GBK, whose trail bytes start at 0x40 and so never equal a
    // line feed. "{\n}" becomes the four bytes "{\r\n}".
    for (char c : utf8_to_gbk(outcome.answers.back())) {
        expected_file += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    EXPECT_EQ(expected_file, outcome.payresp);

    std::vector<std::string> paths;
    for (const fakegw::RecordedRequest& r : server.requests()) {
        // rfind with position 0 tests for a prefix. Logo fetches and control calls are left out,
        // and the remaining paths keep their order of arrival.
        if (r.path.rfind("/logo/", 0) != 0 && r.path.rfind("/__control", 0) != 0) {
            paths.push_back(r.path);
        }
    }
    EXPECT_EQ(path.request_paths, paths);
    for (const fakegw::RecordedRequest& r : server.requests()) {
        if (r.path == "/user_login") {
            EXPECT_TRUE(r.verified) << r.verify_error;
            EXPECT_EQ("M0001", r.plain("merId"));
            EXPECT_EQ("T0001", r.plain("merTermId"));
            EXPECT_EQ("DEV01", r.plain("deviceId"));
        } else if (r.path == "/pay") {
            EXPECT_TRUE(r.verified) << r.verify_error;
            // One gate fits all rows, because each row that reaches /pay scans kMatchingCode.
            EXPECT_EQ("0011", r.plain("gateId"));
            EXPECT_EQ(desk::kMatchingCode, r.plain("accId"));
            EXPECT_EQ("1205", r.plain("ordAmt"));
            EXPECT_EQ(order_id, r.plain("merOrdId"));
        } else if (r.path == "/trans_query") {
            EXPECT_TRUE(r.verified) << r.verify_error;
            EXPECT_EQ(order_id, r.plain("merOrdId"));
            EXPECT_EQ("D0001", r.plain("merDepId"));
        }
    }
    // the run step's lines after a modal cashier dialog
    if (path.windows(layout).size() > 1 && path.windows(layout)[1] == layout.channel) {
        EXPECT_NE(std::string::npos, outcome.log.find("Debug after channelDlg.DoModal"));
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, PayThroughConsole, ::testing::ValuesIn(all_cases()),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores and must
                             // be unique, which binds new row names as well; a result is
                             // "paid_at_once_large".
                             return std::string(info.param.path->name) + "_" +
                                    info.param.layout->name;
                         });

} // namespace
