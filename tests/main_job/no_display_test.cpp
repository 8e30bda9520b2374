// A till whose display cannot be reached: every request signs in first (without the wait
// dialog, the worker waited for) and then answers the host in place of each window that
// cannot be shown: the main cashier dialog, the modeless one of a reused sign-in, and the
// windows of refund and add value.

#include <gtest/gtest.h>

#include <sstream>

#include "gateway/digest.h"
#include "tests/main_job/cashier_desk.h"

namespace {

using Texts = std::vector<std::string>;

// A display number nothing serves: the library's framework cannot start there.
constexpr const char* kNoDisplay = ":4711";

std::string request(const std::string& json) {
    return base64_encode(json, false);
}

std::string pay(const std::string& order_id) {
    return request(R"({"operationCode":"00","merId":"M0001","merDepId":"D0001",)"
                   R"("merTermId":"T0001","deviceId":"DEV01","merOrdDate":"20261226",)"
                   R"("merOrdId":")" + order_id + R"(","ordAmt":"1205","ordDetail":[]})");
}

const std::string kRevoke =
    request(R"({"operationCode":"01","merId":"M0001","deviceId":"DEV01","ordDate":"20261225",)"
            R"("ordSeq":"SEQ-ND","ordAmt":"1205","merDepId":"D0001","merTermId":"T0001",)"
            R"("merOrdDate":"20261225","merOrdId":"ND-revoke"})");
const std::string kRefund = request(
    R"({"operationCode":"02","merId":"M0001","merDepId":"D0001","merTermId":"T0001",)"
    R"("merOrdDate":"20261225","merOrdId":"ND-paid","ordDate":"20261225","ordSeq":"SEQ-ND",)"
    R"("ordAmt":"1205","refundMerOrdDate":"20261226","refundMerOrdId":"ND-refund",)"
    R"("refundOrdDetail":"[]","refundAmt":"500","deviceId":"DEV01"})");

std::string add_value(const std::string& service) {
    return request(R"({"operationCode":"03","serviceCode":")" + service +
                   R"(","merId":"M0001","merDepId":"D0001","merTermId":"T0001",)"
                   R"("merOrdDate":"20261225","merOrdId":"ND-paid","ordPayType":"01",)"
                   R"("accId":"","ordDetail":[],"ordAmt":"1205","addiInfo":""})");
}

Texts lines(const std::string& text) {
    Texts out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        out.push_back(line);
    }
    return out;
}

struct HostRun {
    std::unique_ptr<fakegw::FakeGateway> server;
    desk::Outcome outcome;

    Texts paths() const {
        Texts out;
        for (const fakegw::RecordedRequest& r : server->requests()) {
            if (r.kind == "operation") {
                out.push_back(r.path);
            }
        }
        return out;
    }
    size_t logged(const std::string& text) const {
        size_t count = 0;
        for (size_t at = outcome.log.find(text); at != std::string::npos;
             at = outcome.log.find(text, at + 1)) {
            ++count;
        }
        return count;
    }
};

// The host with the requests, its display out of reach; invalid_time "" keeps the server's
// (tomorrow: a sign-in is reused), another one makes every sign-in fresh.
HostRun run_host(const Texts& requests, const std::string& invalid_time = std::string()) {
    HostRun run;
    run.server = std::make_unique<fakegw::FakeGateway>();
    run.server->set_gates(desk::test_gates());
    if (!invalid_time.empty()) {
        run.server->set_invalid_time(invalid_time);
    }
    desk::CashierDesk cash_desk(*run.server, 1280, kNoDisplay);
    run.outcome = cash_desk.run(REQUEST_HOST_PATH, requests, {}, 60000);
    EXPECT_EQ(0, run.outcome.exit_code) << run.outcome.errors << "\n"
                                        << desk::utf8(run.outcome.log);
    EXPECT_TRUE(run.outcome.windows.empty());
    return run;
}

// A pay signs in all the same, then answers in place of the main cashier dialog with the
// preset failure; the next pay reuses the sign-in, and the modeless dialog that cannot be
// shown answers at once the same way. Neither pay reaches the server.
TEST(NoDisplay, APayStillSignsInThenAnswersWithThePresetFailure) {
    const HostRun run = run_host({pay("ND-1"), pay("ND-2")});
    EXPECT_EQ((Texts{"record 9999 ", "json 9999", "return 1 1", // after the sign-in
                     "record 9999 ", "json 9999", "return 2 1"}), // the reuse: no sign-in
              lines(run.outcome.output));
    EXPECT_EQ((Texts{"/user_login"}), run.paths());
    EXPECT_EQ(1u, run.logged("the sign-in wait dialog cannot be shown"));
    EXPECT_EQ(2u, run.logged("VEMTORA_LOG_ERROR main cashier dialog not shown (cannot open "
                             "display \"" + std::string(kNoDisplay) + "\")"))
        << desk::utf8(run.outcome.log);
    // the sign-in went out, and was answered, before the first answer to the host
    const size_t signed_in = run.outcome.log.find("Get user_login response:");
    const size_t answered = run.outcome.log.find("VEMTORA_LOG_INFO PayResp:{");
    ASSERT_NE(signed_in, std::string::npos);
    EXPECT_LT(signed_in, answered);
}

// A refused sign-in answers as its "签到失败" box, which cannot be shown either.
TEST(NoDisplay, ARefusedSignInAnswersAsItsBox) {
    HostRun run;
    run.server = std::make_unique<fakegw::FakeGateway>();
    run.server->set_default_reply("/user_login", fakegw::Reply::result("1001", "商户不存在"));
    desk::CashierDesk cash_desk(*run.server, 1280, kNoDisplay);
    run.outcome = cash_desk.run(REQUEST_HOST_PATH, {pay("ND-1")}, {}, 60000);
    EXPECT_EQ(0, run.outcome.exit_code) << run.outcome.errors;
    EXPECT_EQ((Texts{"record 9999 出现异常", "json 9999", "return 1 1"}),
              lines(run.outcome.output));
    EXPECT_EQ((Texts{"/user_login"}), run.paths());
    EXPECT_EQ(0u, run.logged("main cashier dialog not shown"));
}

// With the sign-in reused: the revoke needs no window; the refund, which nobody can confirm,
// is not sent and answers "9999"; the invoice request that cannot be shown leaves the
// add-value answer at "9999"; the member query that cannot be shown answers nothing.
TEST(NoDisplay, TheAfterSaleWindowsThatCannotBeShown) {
    const HostRun run =
        run_host({pay("ND-1"), kRevoke, kRefund, add_value("01"), add_value("02")});
    EXPECT_EQ((Texts{"record 9999 ", "json 9999", "return 1 1", // the pay signs in
                     "json 0000", "return 2 0",                 // revoke: sent at once
                     "json 9999", "return 3 0",                 // refund: not confirmed
                     "json 9999", "return 4 0",                 // invoice request not shown
                     "return 5 0"}),                            // member query not shown
              lines(run.outcome.output));
    EXPECT_EQ((Texts{"/user_login", "/trans_revoke", "/user_login", "/invoice_check",
                     "/user_login", "/bonus_check"}),
              run.paths());
    EXPECT_EQ(1u, run.logged("the refund confirmation cannot be shown: no refund"));
    EXPECT_EQ(1u, run.logged("the refund result cannot be shown"));
    EXPECT_EQ(1u, run.logged("the invoice request cannot be shown"));
    EXPECT_EQ(1u, run.logged("the member query cannot be shown"));
}

// After a fresh sign-in the refund nobody confirmed is a failure: the failure box that
// cannot be shown gives its empty answer, then the RefundResp answer "9999".
TEST(NoDisplay, AFreshSignInsRefundAnswersAsItsFailureBoxWould) {
    const HostRun run = run_host({kRefund}, "20000101000000");
    EXPECT_EQ((Texts{"json", "json 9999", "return 1 0"}), lines(run.outcome.output));
    EXPECT_EQ((Texts{"/user_login"}), run.paths());
    EXPECT_EQ(1u, run.logged("the refund confirmation cannot be shown: no refund"));
}

} // namespace
