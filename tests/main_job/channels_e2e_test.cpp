// Payments through VemtoraConsole by the main cashier dialog's keys, a cashier played by
// xdotool, against the test gateway server, at both layouts: cash (the cash key, the amount
// received typed on the numeric keypad) and a bank-card terminal (its gateway key, the
// second of two terminals chosen, or the sixth of six after the wheel or the arrow keys
// scrolled the chooser, the wait until the order is paid). Each asserts the exit
// code, the windows in order, the answers, the payment result file and what the server got.
// A Ping An key pays through the outside MapService library placed in the desk's program
// folder.

#include <gtest/gtest.h>
#include <json/json.h>
#include <memory>

#include "gateway/digest.h"
#include "platform/codepage.h"
#include "tests/fakes/outside_libraries/outside_libraries.h"
#include "tests/main_job/cashier_desk.h"

namespace {

using desk::Step;
using desk::Window;

struct Point {
    int x;
    int y;
};

struct Layout {
    const char* name;
    int width;
    int wait;
    int channel;
    Point cash_key; // centres of the keys, pixels in the window
    Point first_gateway_key;
};

const Layout kLarge{"large", 1024, 9364, 9097, {680, 531}, {760, 531}};
const Layout kSmall{"small", 1023, 9365, 9368, {486, 410}, {546, 410}};

constexpr int kCashEntry = 9311;
constexpr int kTerminalChooser = 7050;
constexpr int kCashNow = 7000;
constexpr int kPayDone = 7100;
// The second and the fourth name in view of the chooser's list (list at 24,114 pixels, four
// items of 53 pixels).
constexpr Point kSecondTerminal{90, 114 + 53 + 26};
constexpr Point kFourthRow{90, 114 + 3 * 53 + 26};

// The desk's scanned-code gateways, the cash gateway and one key gateway (a bank-card
// terminal unless named).
Json::Value gates_with_keys(const char* key_gate = "0061", const char* key_name = "银行卡") {
    Json::Value groups = desk::test_gates();
    auto group = [](const char* show_type, const char* id, const char* name) {
        Json::Value g(Json::objectValue);
        g["showType"] = show_type;
        Json::Value gate(Json::objectValue);
        gate["gateId"] = id;
        gate["gateName"] = name;
        gate["gateLogo"] = std::string("{base}/logo/") + id + ".jpg";
        gate["gateCheckRule"] = "";
        g["gateList"].append(gate);
        return g;
    };
    groups.append(group("01", "0025", "现金"));
    groups.append(group("03", key_gate, key_name));
    return groups;
}

Step click(int window, Point at) {
    return {window, [at](const Window& w) { w.click(at.x, at.y); }};
}

Step keys(int window, std::vector<std::string> names) {
    return {window, [names](const Window& w) {
                for (const std::string& name : names) {
                    w.key(name);
                }
            }};
}

std::string decoded_output(const std::string& output) {
    std::string line = output.substr(0, output.find('\n'));
    int length = 0;
    std::string text = base64_decode(line.c_str(), static_cast<int>(line.size()), false, &length);
    text.resize(static_cast<size_t>(std::max(length, 0)));
    return text;
}

struct DeskRun {
    std::unique_ptr<fakegw::FakeGateway> server;
    desk::Outcome outcome;
};

// in_folder, when given, runs in the desk's program folder before the console starts and
// again (after true) once it has ended.
using FolderStep = std::function<void(const std::string& folder, bool after)>;

DeskRun run_path(const Layout& layout, const std::string& order_id,
             const std::function<void(fakegw::FakeGateway&)>& setup,
             const std::vector<Step>& steps, const FolderStep& in_folder = nullptr) {
    DeskRun run;
    run.server = std::make_unique<fakegw::FakeGateway>();
    run.server->set_gates(gates_with_keys());
    run.server->set_default_reply("/user_login",
                                  fakegw::Reply().delay(std::chrono::milliseconds(900)));
    setup(*run.server);
    desk::CashierDesk cash_desk(*run.server, layout.width);
    if (in_folder) {
        in_folder(cash_desk.folder(), false);
    }
    run.outcome = cash_desk.pay(desk::pay_request(order_id), steps, 40000);
    if (in_folder) {
        in_folder(cash_desk.folder(), true);
    }
    return run;
}

std::vector<std::string> operation_paths(const fakegw::FakeGateway& server) {
    std::vector<std::string> paths;
    for (const fakegw::RecordedRequest& r : server.requests()) {
        if (r.path.rfind("/logo/", 0) != 0 && r.path.rfind("/__control", 0) != 0) {
            paths.push_back(r.path);
        }
    }
    return paths;
}

std::vector<std::string> answer_codes(const desk::Outcome& outcome) {
    std::vector<std::string> codes;
    for (const std::string& answer : outcome.answers) {
        Json::Value value;
        EXPECT_TRUE(Json::Reader().parse(answer, value)) << answer;
        codes.push_back(value["resultCode"].asString());
    }
    return codes;
}

// The console prints the last answer; the result file holds it in GBK with CR LF.
void expect_last_answer_printed_and_filed(const desk::Outcome& outcome) {
    ASSERT_FALSE(outcome.answers.empty());
    EXPECT_EQ(outcome.answers.back(), decoded_output(outcome.output));
    std::string expected_file;
    for (char c : utf8_to_gbk(outcome.answers.back())) {
        expected_file += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    EXPECT_EQ(expected_file, outcome.payresp);
}

class ChannelsThroughConsole : public ::testing::TestWithParam<const Layout*> {};

TEST_P(ChannelsThroughConsole, PaysByCash) {
    const Layout& l = *GetParam();
    const std::string order_id = std::string("E2E-cash-") + l.name;
    DeskRun run = run_path(
        l, order_id,
        [](fakegw::FakeGateway& s) {
            s.push_reply("/pay", fakegw::Reply().set("payResultCode", "00"));
        },
        {click(l.channel, l.cash_key),
         // 20.5 received on the keypad; the main keyboard's 9 enters nothing
         keys(kCashEntry, {"9", "KP_2", "KP_0", "KP_Decimal", "KP_5", "Return"}),
         keys(kPayDone, {"Return"})});
    const desk::Outcome& outcome = run.outcome;
    ASSERT_EQ("", outcome.wrong_window);
    EXPECT_TRUE(outcome.all_steps_ran) << outcome.diagnostics << "\n" << desk::utf8(outcome.log);
    EXPECT_EQ(0, outcome.exit_code);
    EXPECT_EQ((std::vector<int>{l.wait, l.channel, kCashEntry, kPayDone}), outcome.windows);
    EXPECT_EQ((std::vector<std::string>{"0000"}), answer_codes(outcome));
    expect_last_answer_printed_and_filed(outcome);
    EXPECT_EQ((std::vector<std::string>{"/user_login", "/pay"}), operation_paths(*run.server));
    fakegw::RecordedRequest pay = run.server->last_request("/pay");
    EXPECT_TRUE(pay.verified) << pay.verify_error;
    EXPECT_EQ("0025", pay.plain("gateId"));
    EXPECT_EQ("cash", pay.plain("accId"));
    EXPECT_EQ("1205", pay.plain("ordAmt"));
    EXPECT_EQ(order_id, pay.plain("merOrdId"));
}

TEST_P(ChannelsThroughConsole, PaysByABankCardTerminal) {
    const Layout& l = *GetParam();
    const std::string order_id = std::string("E2E-pos-") + l.name;
    // the double lists two terminals; the order waits for the customer ("01"), then a query
    // finds it still paying ("0024", which this wait accepts) and then paid
    DeskRun run = run_path(
        l, order_id, [](fakegw::FakeGateway& s) { s.push_query_states({"0024", "00"}); },
        {click(l.channel, l.first_gateway_key), click(kTerminalChooser, kSecondTerminal),
         keys(kPayDone, {"Return"})});
    const desk::Outcome& outcome = run.outcome;
    ASSERT_EQ("", outcome.wrong_window);
    EXPECT_TRUE(outcome.all_steps_ran) << outcome.diagnostics << "\n" << desk::utf8(outcome.log);
    EXPECT_EQ(0, outcome.exit_code);
    EXPECT_EQ((std::vector<int>{l.wait, l.channel, kTerminalChooser, kCashNow, kPayDone}),
              outcome.windows);
    EXPECT_EQ(1u, outcome.answers.size());
    expect_last_answer_printed_and_filed(outcome);
    EXPECT_EQ((std::vector<std::string>{"/user_login", "/bankcard_get_term_list",
                                        "/bankcard_create_order", "/trans_query",
                                        "/trans_query"}),
              operation_paths(*run.server));
    fakegw::RecordedRequest order = run.server->last_request("/bankcard_create_order");
    EXPECT_TRUE(order.verified) << order.verify_error;
    EXPECT_EQ("pos0002", order.plain("pushUserId"));
    EXPECT_EQ("0061", order.plain("gateId"));
    EXPECT_EQ("1205", order.plain("ordAmt"));
    EXPECT_EQ(order_id, order.plain("merOrdId"));
    EXPECT_TRUE(run.server->requests("/pay").empty());
}

// Six terminals: the chooser shows four; the wheel, or the arrow keys, bring the sixth into
// view and choose it, and its push user id reaches the server.
TEST_P(ChannelsThroughConsole, PaysByTheSixthOfSixTerminals) {
    const Layout& l = *GetParam();
    struct Way {
        const char* name;
        Step choose;
    };
    const Way ways[] = {
        {"wheel", {kTerminalChooser,
                   [](const Window& w) {
                       w.scroll_down(kSecondTerminal.x, kSecondTerminal.y, 1);
                       w.click(kFourthRow.x, kFourthRow.y);
                   }}},
        {"keys", keys(kTerminalChooser, {"Down", "Down", "Down", "Down", "Down", "Down",
                                         "Return"})},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        const std::string order_id = std::string("E2E-pos6-") + way.name + "-" + l.name;
        DeskRun run = run_path(
            l, order_id,
            [](fakegw::FakeGateway& s) {
                Json::Value list(Json::arrayValue);
                for (int i = 1; i <= 6; ++i) {
                    Json::Value term(Json::objectValue);
                    term["pushUserId"] = "pos000" + std::to_string(i);
                    term["mobile"] = "1390000000" + std::to_string(i);
                    list.append(term);
                }
                s.push_reply("/bankcard_get_term_list",
                             fakegw::Reply().set_json_text("termList", list));
                s.push_query_states({"00"});
            },
            {click(l.channel, l.first_gateway_key), way.choose, keys(kPayDone, {"Return"})});
        const desk::Outcome& outcome = run.outcome;
        EXPECT_TRUE(outcome.all_steps_ran)
            << outcome.diagnostics << "\n" << desk::utf8(outcome.log);
        EXPECT_EQ(0, outcome.exit_code);
        EXPECT_EQ((std::vector<int>{l.wait, l.channel, kTerminalChooser, kCashNow, kPayDone}),
                  outcome.windows);
        ASSERT_EQ(1u, run.server->requests("/bankcard_create_order").size());
        EXPECT_EQ("pos0006",
                  run.server->last_request("/bankcard_create_order").plain("pushUserId"));
    }
}

// The Ping An key of "0034": the pay creates the order, the standard MapService library of the
// program folder pays it, the server hears the notify (as "0033") and the query finds the
// order paid.
TEST_P(ChannelsThroughConsole, PaysThroughTheMapServiceLibrary) {
    const Layout& l = *GetParam();
    const std::string order_id = std::string("E2E-map-") + l.name;
    std::string received_request;
    int library_calls = -1;
    std::string answer(5655, '\0');
    answer.replace(0, 10, "00APPROVED");
    answer.replace(137, 8, "SEQ-E2E1");
    DeskRun run = run_path(
        l, order_id,
        [](fakegw::FakeGateway& s) {
            s.set_gates(gates_with_keys("0034", "平安付"));
            s.push_reply("/pay", fakegw::Reply().set("payResultCode", "01"));
        },
        {click(l.channel, l.first_gateway_key), keys(kPayDone, {"Return"})},
        [&](const std::string& folder, bool after) {
            fakeoutside::OutsideLibraries libraries(folder);
            if (!after) {
                libraries.install("0034");
                libraries.script("0034", "answer", answer);
                return;
            }
            received_request = libraries.received("0034", "request");
            library_calls = libraries.calls("0034");
        });
    const desk::Outcome& outcome = run.outcome;
    ASSERT_EQ("", outcome.wrong_window);
    EXPECT_TRUE(outcome.all_steps_ran) << outcome.diagnostics << "\n" << desk::utf8(outcome.log);
    EXPECT_EQ(0, outcome.exit_code);
    EXPECT_EQ((std::vector<int>{l.wait, l.channel, kPayDone}), outcome.windows);
    EXPECT_EQ((std::vector<std::string>{"0000"}), answer_codes(outcome));
    expect_last_answer_printed_and_filed(outcome);
    EXPECT_EQ((std::vector<std::string>{"/user_login", "/pay", "/trans_notify", "/trans_query"}),
              operation_paths(*run.server));
    fakegw::RecordedRequest pay = run.server->last_request("/pay");
    EXPECT_EQ("0034", pay.plain("gateId"));
    EXPECT_EQ("default", pay.plain("accId"));
    EXPECT_EQ(1, library_calls);
    ASSERT_EQ(5389u, received_request.size());
    EXPECT_EQ("1205", received_request.substr(44, 4)); // TransAmount from the server's params
    fakegw::RecordedRequest notify = run.server->last_request("/trans_notify");
    EXPECT_TRUE(notify.verified) << notify.verify_error;
    EXPECT_EQ("0033", notify.plain("gateId"));
    EXPECT_EQ("SEQ-E2E1||", notify.plain("chnlSeq"));
    EXPECT_EQ("APPROVED", notify.plain("chnlRespMsg"));
}

INSTANTIATE_TEST_SUITE_P(Layouts, ChannelsThroughConsole, ::testing::Values(&kLarge, &kSmall),
                         [](const auto& info) { return std::string(info.param->name); });

} // namespace
