// The main job's payment road, run as scripts/run-main.sh runs it: sign-in, payment in
// progress, order queries until a final state, and the answer the host gets. Its exit code
// says whether the order ended paid.

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/service/program_run.h"

namespace {

// One road and its expected end. The name becomes the last part of the test's name, so it may hold
// only letters, digits and underscores.
struct RoadCase {
    const char* name;
    const char* query_states;
    int exit_code;
    std::vector<std::string> shown; // lines or parts of lines the road prints, in order
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of RoadCase. Without
// it, a parameter would be shown as raw bytes.
void PrintTo(const RoadCase& c, std::ostream* out) {
    *out << c.name;
}

class GatewayRoadTest : public ::testing::TestWithParam<RoadCase> {};

TEST_P(GatewayRoadTest, EndsInTheQueriedState) {
    const RoadCase& c = GetParam();
    // No --pay-state is given, so the payment answers 01 and the road goes through the order
    // queries. The 50 ms pause keeps three queries at about 150 ms instead of 6 s.
    const ProgramRun run = run_program(
        GATEWAY_ROAD_PROGRAM, {"--poll-ms", "50", "--query-states", c.query_states}, {}, 120000);
    const std::string output = run.out + run.err;
    ASSERT_FALSE(run.timed_out) << output;
    EXPECT_EQ(run.exit_code, c.exit_code) << output;

    size_t at = 0;
    for (const std::string& part : c.shown) {
        // Searching on from the end of the last hit checks the order as well as the presence of
        // the parts; other output may lie between them.
        const size_t found = output.find(part, at);
        // Must stop the test here: adding the length to npos would wrap around and give the next
        // search a meaningless start.
        ASSERT_NE(found, std::string::npos) << "missing after offset " << at << ": " << part << "\n"
                                            << output;
        at = found + part.size();
    }
}

// The sign-in and the payment in progress both roads share.
std::vector<std::string> road_start() {
    // The port is left out because it can differ between runs. The last line expects 01 from the
    // first query, so the query states of a case that uses this list must begin with 01.
    return {
        "load_config: 1 (sign_type YES, server_url https://127.0.0.1:",
        "check_merchant_key_file(M0001): yes",
        "user_login: result_code 0000 ",
        "the double verified the request's RSA signature: yes",
        "keys decrypted with the merchant key equal those the double issued: yes",
        "gateway list (3):",
        "0001  微信支付  show type 1",
        "matches gateway 0001 微信支付",
        "pay: 1, result_code 0000 \"成功\", pay_result_code 01 \"用户支付中\"",
        "the double verified the MAC: yes; ordDetail arrived encrypted and decrypted to the "
        "order lines: yes",
        "query 1: trans_query 1, result_code 0000, ord_stat 01 -> still paying",
    };
}

std::vector<std::string> with(std::vector<std::string> lines,
                              const std::vector<std::string>& more) {
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

// Paid runs 01, 02, 00 and ends with exit code 0 at the third query; Failed runs 01, 99 and ends
// with 1 at the second. Both also check the state in the two callbacks, so an outcome that is
// right on screen but wrong for the host is caught.
INSTANTIATE_TEST_SUITE_P(
    Roads, GatewayRoadTest,
    ::testing::Values(
        RoadCase{"Paid", "01,02,00", 0,
                 with(road_start(),
                      {"query 2: trans_query 1, result_code 0000, ord_stat 02 -> still paying",
                       "query 3: trans_query 1, result_code 0000, ord_stat 00 -> paid",
                       "pay-done dialog: invoice amount 0.00 yuan",
                       "record callback (PayResp, 23 texts):", "  resultCode      0000",
                       "  ordStat         00", "JSON callback (Base64): ", "\"ordStat\" : \"00\"",
                       "temp/payresp.txt", "== order paid (ord_stat 00)"})},
        RoadCase{"Failed", "01,99", 1,
                 with(road_start(),
                      {"query 2: trans_query 1, result_code 0000, ord_stat 99 -> payment failed",
                       "  ordStat         99", "\"ordStat\" : \"99\"",
                       "== order not paid (ord_stat 99)"})}),
    [](const ::testing::TestParamInfo<RoadCase>& info) { return std::string(info.param.name); });

} // namespace
