// Revoke, refund and add value through VemtoraConsole, a cashier played by xdotool, against
// the test gateway server: each run asserts the windows in order, the answer the console
// printed (the last one the host got), how many answers the flow built, and what the server
// got. A fresh console always signs in, so every run goes through the run step.

#include <algorithm>
#include <gtest/gtest.h>
#include <json/json.h>
#include <memory>

#include "gateway/digest.h"
#include "tests/main_job/cashier_desk.h"

namespace {

using desk::Step;
using desk::Window;
using fakegw::Reply;
using Texts = std::vector<std::string>;

// A window's template id, which cashier_desk.cpp reads from its X role. Steps pick their window by
// it, and Outcome::windows lists the ids in order of first appearance, so the expected lists below
// are made of these constants. A desk at least 1024 pixels wide must show 9364 and a narrower one
// 9365; the desk ends the run when it sees the opposite one.
constexpr int kLargeWait = 9364;
constexpr int kSmallWait = 9365;
constexpr int kMessageBox = 9307;
constexpr int kFailureBox = 9300;
constexpr int kRefundConfirm = 9172;
constexpr int kRefundResult = 9360;
constexpr int kInvoiceRequest = 9110;
constexpr int kInvoiceSubmitted = 9120;
constexpr int kInvoiceRefusal = 9124;
constexpr int kMemberQuery = 9193;

// The console gets its request as a single base64 command-line argument, so the JSON's quotes and
// braces need no escaping.
std::string request(const std::string& json) {
    return base64_encode(json, false);
}

// The revoke test finds these values again: the order members in the printed answer, ordSeq in the
// request to /trans_revoke and deviceId in the sign-in.
const std::string kRevoke =
    request(R"({"operationCode":"01","merId":"M0001","deviceId":"DEV01","ordDate":"20261225",)"
            R"("ordSeq":"SEQ-E2E","ordAmt":"1205","merDepId":"D0001","merTermId":"T0001",)"
            R"("merOrdDate":"20261225","merOrdId":"E2E-revoke"})");
// A partial refund, 500 out of 1205. The refund has its own order number, E2E-refund, apart from
// the paid order's E2E-paid; the test looks for the former both at the server and in the answer.
const std::string kRefund = request(
    R"({"operationCode":"02","merId":"M0001","merDepId":"D0001","merTermId":"T0001",)"
    R"("merOrdDate":"20261225","merOrdId":"E2E-paid","ordDate":"20261225","ordSeq":"SEQ-E2E",)"
    R"("ordAmt":"1205","refundMerOrdDate":"20261226","refundMerOrdId":"E2E-refund",)"
    R"("refundOrdDetail":"[]","refundAmt":"500","deviceId":"DEV01"})");

// The service code is spliced into the JSON text without escaping, so it must be plain characters
// such as "01". The request has no deviceId, yet the add-value test expects the sign-in to carry
// "01".
std::string add_value(const std::string& service) {
    return request(R"({"operationCode":"03","serviceCode":")" + service +
                   R"(","merId":"M0001","merDepId":"D0001","merTermId":"T0001",)"
                   R"("merOrdDate":"20261225","merOrdId":"E2E-paid","ordPayType":"01",)"
                   R"("accId":"","ordDetail":[],"ordAmt":"1205","addiInfo":""})");
}

// The name is captured by value because the step is kept in the parameter tables and runs long
// after this call has returned.
Step keys(int window, const std::string& name) {
    return {window, [name](const Window& w) { w.key(name); }};
}

// The invoice request's mobile field and submit key (pixels in the window).
Step submit_mobile(const std::string& digits) {
    // The click puts the focus in the field and End moves the caret behind what is already there,
    // so a second call appends instead of overwriting. "1380000000" followed by "0" thus leaves
    // the eleven digits 13800000000.
    return {kInvoiceRequest, [digits](const Window& w) {
                w.click(178, 218);
                w.key("End");
                w.type(digits);
                w.click(282, 317);
            }};
}

// What a run leaves behind for the assertions. It owns the gateway, because the recorded requests
// are read after the console has ended and the desk with its folder is gone; the outcome holds
// copies of the texts.
struct ConsoleRun {
    std::unique_ptr<fakegw::FakeGateway> server;
    desk::Outcome outcome;

    // The console's line: the last answer, its JSON members as name=value (UTF-8); empty
    // for an empty answer or none.
    Texts printed() const {
        // Takes the first line only; with no line break, find gives npos and substr takes the
        // whole output.
        std::string line = outcome.output.substr(0, outcome.output.find('\n'));
        int length = 0;
        std::string text =
            base64_decode(line.c_str(), static_cast<int>(line.size()), false, &length);
        // Cuts the text to the length the decoder reported. A negative length counts as 0, since
        // the cast would otherwise turn it into an enormous size.
        text.resize(static_cast<size_t>(std::max(length, 0)));
        Json::Value value;
        Texts out;
        if (!text.empty() && Json::Reader().parse(text, value)) {
            // jsoncpp hands out member names sorted, so the expected lists must be in alphabetical
            // order, whatever order the console wrote them in.
            for (const std::string& name : value.getMemberNames()) {
                out.push_back(name + "=" + value[name].asString());
            }
        }
        return out;
    }
    // How many answers of this kind ("RevokeResp", "RefundResp", "PayResp") were built.
    size_t built(const std::string& kind) const {
        size_t count = 0;
        // The log prefix before the kind and the brace after it make the whole name match, so a
        // longer name that merely ends in the kind is not counted.
        const std::string marker = "VEMTORA_LOG_INFO " + kind + ":{";
        for (size_t at = outcome.log.find(marker); at != std::string::npos;
             at = outcome.log.find(marker, at + 1)) {
            ++count;
        }
        return count;
    }
    // Keeps the order of arrival and drops requests of other kinds, so a repeated or misplaced
    // operation shows up as a different list.
    Texts paths() const {
        Texts out;
        for (const fakegw::RecordedRequest& r : server->requests()) {
            if (r.kind == "operation") {
                out.push_back(r.path);
            }
        }
        return out;
    }
};

// Plays one complete run and makes the checks common to all the tests here. The order matters: the
// gateway comes first because the desk writes its address into the console's configuration, and
// setup runs after the defaults and before the console starts, so a test's own replies are in
// place for the first request.
ConsoleRun run_console(int width, const std::string& request_text,
                       const std::function<void(fakegw::FakeGateway&)>& setup,
                       const std::vector<Step>& steps) {
    ConsoleRun run;
    run.server = std::make_unique<fakegw::FakeGateway>();
    run.server->set_gates(desk::test_gates());
    // long enough for the desk to see the wait dialog
    run.server->set_default_reply("/user_login", Reply().delay(std::chrono::milliseconds(900)));
    setup(*run.server);
    desk::CashierDesk cash_desk(*run.server, width);
    run.outcome = cash_desk.pay(request_text, steps, 40000);
    // These are EXPECT checks since gtest's ASSERT macros can only return from a void function,
    // and because the caller's own checks still tell more when one of these fails.
    EXPECT_EQ("", run.outcome.wrong_window);
    EXPECT_TRUE(run.outcome.all_steps_ran) << run.outcome.diagnostics << "\n"
                                           << desk::utf8(run.outcome.log);
    EXPECT_EQ(0, run.outcome.exit_code); // revoke, refund and add value return 0 always
    return run;
}

// The setup for runs that need no replies beyond those run_console prepares and the gateway's own.
void nothing(fakegw::FakeGateway&) {}

// A reply cut off: for the client the server did not answer.
std::function<void(fakegw::FakeGateway&)> no_reply_on(const std::string& path) {
    return [path](fakegw::FakeGateway& s) { s.push_reply(path, Reply().cut_after(0)); };
}

TEST(AfterSaleThroughConsole, RevokeShowsOnlyTheWaitAndAnswersOnce) {
    // No steps: the wait dialog closes without the cashier, and with an empty list all_steps_ran
    // holds as soon as the console ends.
    ConsoleRun run = run_console(1024, kRevoke, nothing, {});
    EXPECT_EQ(std::vector<int>{kLargeWait}, run.outcome.windows);
    EXPECT_EQ((Texts{"merDepId=D0001", "merId=M0001", "merOrdDate=20261225", "merOrdId=E2E-revoke",
                     "merTermId=T0001", "ordDate=20261225", "ordSeq=SEQ-E2E", "ordStat=00",
                     "resultCode=0000", "resultDesc=成功"}),
              run.printed());
    EXPECT_EQ(1u, run.built("RevokeResp"));
    // One sign-in and then one revoke; a repeated request would make the list longer.
    EXPECT_EQ((Texts{"/user_login", "/trans_revoke"}), run.paths());
    fakegw::RecordedRequest sent = run.server->last_request("/trans_revoke");
    EXPECT_TRUE(sent.verified) << sent.verify_error;
    EXPECT_EQ("SEQ-E2E", sent.plain("ordSeq"));
    EXPECT_EQ("DEV01", run.server->last_request("/user_login").plain("deviceId"));
}

TEST(AfterSaleThroughConsole, ARevokeTheServerDoesNotAnswerAnswersThePreset) {
    // 1023 is the widest screen that still gets the small layout, one pixel under the 1024 of the
    // test above, so the two runs together cover both sides of the limit.
    ConsoleRun run = run_console(1023, kRevoke, no_reply_on("/trans_revoke"), {});
    EXPECT_EQ(std::vector<int>{kSmallWait}, run.outcome.windows);
    // The whole printed answer is compared, so the preset must carry these two members and nothing
    // of the order.
    EXPECT_EQ((Texts{"resultCode=9999", "resultDesc=操作失败"}), run.printed());
    EXPECT_EQ(1u, run.built("RevokeResp"));
}

// One way a refund can end. The confirm key decides whether the request is sent at all, and setup
// decides what the server says to it.
struct RefundRow {
    const char* name;
    std::function<void(fakegw::FakeGateway&)> setup;
    const char* confirm_key;
    // The last entry is also the window that the second step closes with Return, so it must be the
    // outcome dialog.
    std::vector<int> windows;
    Texts printed; // resultCode and resultDesc of the console's line
    size_t refunds_sent;
    // True for a refusal as well: a reply with code 1001 is still a reply, and its order members
    // reach the answer. False when nothing was sent or the reply was cut off.
    bool reply_accepted;
};

// gtest finds this overload by argument type and prints the row's name in a failure message
// instead of the bytes of the struct.
void PrintTo(const RefundRow& row, std::ostream* os) {
    *os << row.name;
}

class RefundThroughConsole : public ::testing::TestWithParam<RefundRow> {};

// The result dialog after "0000"; otherwise the failure box, whose empty answer comes
// before the refund's: the console prints the last, the refund's.
TEST_P(RefundThroughConsole, ConfirmationOutcomeAndAnswerInOrder) {
    const RefundRow& row = GetParam();
    // Taken from the expected list, so the step waits for the right dialog in each row. Should the
    // console show another one, the step does not run and all_steps_ran fails.
    const int outcome_window = row.windows.back();
    ConsoleRun run =
        run_console(1024, kRefund, row.setup,
                    {keys(kRefundConfirm, row.confirm_key), keys(outcome_window, "Return")});
    EXPECT_EQ(row.windows, run.outcome.windows);
    Texts result;
    Texts others;
    // Splits the answer into its verdict and the rest; rfind with position 0 matches only at the
    // start of the member. The verdict keeps its sorted order, resultCode before resultDesc, as
    // the rows have it.
    for (const std::string& member : run.printed()) {
        const bool is_result =
            member.rfind("resultCode=", 0) == 0 || member.rfind("resultDesc=", 0) == 0;
        (is_result ? result : others).push_back(member);
    }
    EXPECT_EQ(row.printed, result);
    if (row.reply_accepted) {
        // a reply was accepted: the answer carries what it said of the refund
        EXPECT_NE(others.end(),
                  std::find(others.begin(), others.end(), "refundMerOrdId=E2E-refund"));
    } else {
        EXPECT_TRUE(others.empty()) << testing::PrintToString(others);
    }
    EXPECT_EQ(1u, run.built("RefundResp"));
    // Stops on a wrong count, so the block below reads the last refund only when the expected
    // number was recorded.
    ASSERT_EQ(row.refunds_sent, run.server->requests("/trans_refund").size());
    if (row.refunds_sent) {
        fakegw::RecordedRequest sent = run.server->last_request("/trans_refund");
        EXPECT_EQ("E2E-refund", sent.plain("refundMerOrdId"));
        EXPECT_EQ("500", sent.plain("refundAmt"));
    }
}

// Cancelled and no_reply print the same 9999 preset and differ in what the server saw: no refund
// for the first, one for the second.
INSTANTIATE_TEST_SUITE_P(Outcomes, RefundThroughConsole,
                         ::testing::Values(RefundRow{"confirmed",
                                                     nothing,
                                                     "Return",
                                                     {kLargeWait, kRefundConfirm, kRefundResult},
                                                     {"resultCode=0000", "resultDesc=成功"},
                                                     1,
                                                     true},
                                           RefundRow{"cancelled",
                                                     nothing,
                                                     "Escape",
                                                     {kLargeWait, kRefundConfirm, kFailureBox},
                                                     {"resultCode=9999", "resultDesc=操作失败"},
                                                     0,
                                                     false},
                                           RefundRow{"refused",
                                                     [](fakegw::FakeGateway& s) {
                                                         // Both the code and the text of this reply must come
                                                         // through to the printed answer, unlike the invoice
                                                         // refusals further down, which print the preset.
                                                         s.push_reply(
                                                             "/trans_refund",
                                                             Reply::result("1001", "退款金额超限"));
                                                     },
                                                     "Return",
                                                     {kLargeWait, kRefundConfirm, kFailureBox},
                                                     {"resultCode=1001", "resultDesc=退款金额超限"},
                                                     1,
                                                     true},
                                           RefundRow{"no_reply",
                                                     no_reply_on("/trans_refund"),
                                                     "Return",
                                                     {kLargeWait, kRefundConfirm, kFailureBox},
                                                     {"resultCode=9999", "resultDesc=操作失败"},
                                                     1,
                                                     false}),
                         [](const auto& info) { return std::string(info.param.name); });

// One add-value run. The steps may be fewer than the windows, since the wait dialog goes away by
// itself, or more, when a dialog is used twice.
struct AddValueRow {
    const char* name;
    std::string request;
    std::function<void(fakegw::FakeGateway&)> setup;
    std::vector<Step> steps;
    std::vector<int> windows;
    Texts printed;          // empty: an empty answer last, or none
    // Tells apart what the printed line alone may not: with 0 the flow ended before an add-value
    // answer was built.
    size_t add_value_built; // add-value answers built
};

void PrintTo(const AddValueRow& row, std::ostream* os) {
    *os << row.name;
}

class AddValueThroughConsole : public ::testing::TestWithParam<AddValueRow> {};

TEST_P(AddValueThroughConsole, ServiceAndVerdict) {
    const AddValueRow& row = GetParam();
    ConsoleRun run = run_console(1024, row.request, row.setup, row.steps);
    EXPECT_EQ(row.windows, run.outcome.windows);
    EXPECT_EQ(row.printed, run.printed());
    EXPECT_EQ(row.add_value_built, run.built("PayResp"));
    EXPECT_EQ("01", run.server->last_request("/user_login").plain("deviceId"));
    // The row is recognised by its name, so this text and the name in the table below must stay
    // the same for these checks to run.
    if (std::string(row.name) == "invoice_applied") {
        fakegw::RecordedRequest sent = run.server->last_request("/invoice_req");
        EXPECT_TRUE(sent.verified) << sent.verify_error;
        EXPECT_EQ("13800000000", sent.plain("mobile"));
        // One request although the submit key was clicked twice: the ten-digit number must be
        // stopped in the dialog and not reach the server.
        EXPECT_EQ(1u, run.server->requests("/invoice_req").size());
    }
}

// The windows are listed by first appearance. In invoice_applied the request dialog therefore
// appears once although it takes two steps: it is still there when the message box over it has
// closed.
INSTANTIATE_TEST_SUITE_P(
    Services, AddValueThroughConsole,
    ::testing::Values(
        // the check itself fails: its box's empty answer is the only one
        AddValueRow{"invoice_check_fails",
                    add_value("01"),
                    no_reply_on("/invoice_check"),
                    {keys(kMessageBox, "Return")},
                    {kLargeWait, kMessageBox},
                    {},
                    0},
        AddValueRow{"invoice_flag_0",
                    add_value("01"),
                    [](fakegw::FakeGateway& s) {
                        // The reply's code is a success; it is reqFlag "0" that leads to the
                        // refusal window. The answer printed is the preset, without the text given
                        // here.
                        s.push_reply("/invoice_check",
                                     Reply::result("0000", "订单已退货").set("reqFlag", "0"));
                    },
                    {keys(kInvoiceRefusal, "Return")},
                    {kLargeWait, kInvoiceRefusal},
                    {"resultCode=9999", "resultDesc=操作失败"},
                    1},
        // a ten-digit number first, refused by the dialog's own check; then the eleventh
        AddValueRow{"invoice_applied",
                    add_value("01"),
                    [](fakegw::FakeGateway& s) {
                        // The value must come back in the printed answer under another name,
                        // resultReturnInfo.
                        s.push_reply("/invoice_req", Reply().set("returnInfo", "INV-E2E"));
                    },
                    {submit_mobile("1380000000"), keys(kMessageBox, "Return"), submit_mobile("0"),
                     keys(kInvoiceSubmitted, "Return")},
                    {kLargeWait, kInvoiceRequest, kMessageBox, kInvoiceSubmitted},
                    {"resultCode=0000", "resultDesc=成功", "resultReturnInfo=INV-E2E"},
                    1},
        AddValueRow{"invoice_check_refused",
                    add_value("01"),
                    [](fakegw::FakeGateway& s) {
                        // A refusal and a missing reply show the same message box, but here an
                        // add-value answer is built and the preset printed, while in
                        // invoice_check_fails none is built.
                        s.push_reply("/invoice_check", Reply::result("2001", "订单不存在"));
                    },
                    {keys(kMessageBox, "Return")},
                    {kLargeWait, kMessageBox},
                    {"resultCode=9999", "resultDesc=操作失败"},
                    1},
        AddValueRow{"points_to_member_query",
                    add_value("02"),
                    nothing,
                    {keys(kMemberQuery, "Escape")},
                    {kLargeWait, kMemberQuery},
                    {},
                    0},
        AddValueRow{"unknown_service",
                    add_value("09"),
                    nothing,
                    {keys(kMessageBox, "Return")},
                    {kLargeWait, kMessageBox},
                    {},
                    0}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
