// The envelope and HttpClient against the test gateway server over HTTP and HTTPS.

#include "gateway/envelope.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>

#include "gateway/gateway_client.h"
#include "gateway/http_client.h"
#include "gateway/json_text.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "tests/fakes/gateway/fake_gateway.h"
#include "tests/gateway/envelope/test_support.h"

using namespace envelope_test;
using fakegw::Reply;
using fakegw::SignMode;

namespace {

// UTF-8 and GBK of 運誠錦衆: every GBK form ends in 0x5C, the byte of '\'.
const std::string kTrailUtf8 = "\xe9\x81\x8b\xe8\xaa\xa0\xe9\x8c\xa6\xe8\xa1\x86";
// Four characters of two bytes each. Code that looks for a backslash byte by byte, as a JSON
// escape reader might, would split each of them in the middle, so these texts show whether
// conversion and escaping respect character boundaries.
const std::string kTrailGbk = "\xdf\x5c\xd5\x5c\xe5\x5c\xd0\x5c";

const std::string kPassword = "PWD-739164";
const std::string kCard = "6222020200112233";
const std::string kCert = "110101199003074512";

fakegw::Keys test_keys() {
    fakegw::Keys keys;
    keys.mac_key = "E2E-MacKey-5Q7w";
    keys.pin_key = "MDEyMzQ1Njc4OWFiY2RlZkZFRENCQTk4";    // 24 bytes
    keys.secret_key = "ZmVkY2JhOTg3NjU0MzIxMEFCQ0RFRjAx"; // 24 bytes
    keys.token = "E2E-TOKEN-a1b2c3d4e5f6";
    return keys;
}

// The list that every pay exchange below hands to envelope_exchange. resultCode and resultDesc are
// not in it, yet the tests read both from ReplyLocals, so a reply member need not be listed here
// to be readable.
const std::vector<CheckMember> kPayCheck = {
    {"payResultCode", false}, {"ordSeq", false},   {"ordDate", false},   {"chnlSeq", false},
    {"payResultDesc", false}, {"ordStat", false},  {"merId", false},     {"merOrdId", false},
    {"signType", false},      {"merDepId", false}, {"merTermId", false}, {"chnlDate", false},
    {"merOrdDate", false},    {"addiInfo", false}, {"ordAmt", false},    {"userId", false},
};

// One server serves the whole suite and the tests share it through server_. What a test queues,
// records or sets lives on the server rather than in the fixture object, so SetUp has to bring it
// back to a known state each time. The helpers are static because they need nothing but that
// server.
class EnvelopeServer : public ::testing::Test {
protected:
    // The private log is chosen before the server exists, and so before a test clears or reads the
    // log.
    static void SetUpTestSuite() {
        use_private_log();
        server_ = new fakegw::FakeGateway();
    }
    static void TearDownTestSuite() {
        delete server_;
        // A repeated run in the same process goes through SetUpTestSuite again; until then the
        // pointer is null instead of pointing at the deleted server.
        server_ = nullptr;
    }
    void SetUp() override {
        // The keys are set after the reset, so that they are in place when the test starts.
        // Without the clearing, a reply left in the queue would answer the next test's first
        // request, and counts of recorded requests would include those of earlier tests.
        server_->reset();
        server_->set_keys(test_keys());
        server_->clear_replies();
        server_->clear_requests();
        clear_log();
    }

    static fakegw::FakeGateway& server() { return *server_; }

    // The base URL alone decides between HTTP and HTTPS. The CA file is filled in for both, so the
    // same client settings work with either kind of URL.
    static GatewayClient client(const std::string& base_url, const std::string& sign_type = "YES") {
        const fakegw::Keys keys = test_keys();
        GatewayClient c;
        c.config.sign_type = sign_type;
        c.config.version_id = "2.0";
        c.config.server_url = base_url;
        c.config.ca_file = server().ca_file(); // as "ca_file" of the configuration gives it
        c.token = keys.token;
        c.mac_key = keys.mac_key;
        c.pin_key = keys.pin_key;
        c.secret_key = keys.secret_key;
        return c;
    }

    // The texts are handed over as c_str() pointers, so the strings behind them must live as long
    // as the returned reference. As function-local statics they are built before texts and
    // destroyed after it.
    static const OperationTexts& pay_texts() {
        static const std::string parse = gbk_text("支付数据解析失败");
        static const std::string mismatch = gbk_text("支付接口本地验签失败");
        static const OperationTexts texts{
            "/pay", "Send pay request:", "Get pay response:", parse.c_str(), mismatch.c_str()};
        return texts;
    }

    // A pay request as the pay operation builds it.
    static Json::Value pay_request(const GatewayClient& c, const std::string& addi_info = "") {
        Json::Value request(Json::objectValue);
        request["merTermId"] = "T001";
        request["gateId"] = "0001";
        request["merId"] = "M0001";
        request["merDepId"] = "S01";
        request["ordAmt"] = "1250";
        // No test reads this number back, so the repeatable sequence of an unseeded std::rand()
        // does no harm.
        request["merOrdId"] = "ORD" + std::to_string(std::rand());
        request["merOrdDate"] = "20261221";
        request["accId"] = kCard;
        envelope_add_client_members(request, c, kToken | kVersionId | kSignType);
        // An empty text leaves the member out altogether instead of sending it with an empty
        // value.
        if (!addi_info.empty()) {
            request["addiInfo"] = addi_info;
        }
        // Password and detail go in as plain text here. The tests get the same bytes back on the
        // server side through plain("payPwd") and plain("ordDetail").
        envelope_set_password(request, c, kPassword);
        envelope_set_detail(request, c, "ordDetail", gbk_text("[{\"name\":\"阿莫西林\"}]"));
        return request;
    }

    // Looks for the level and the beginning of the message; more text may follow on the line. For
    // example, the message "Get pay response:{" matches a receive line whatever members come after
    // the brace. The two spaces after the colon are part of the match.
    bool logged(const std::string& level, const std::string& message) const {
        return log_text().find(":  " + level + " " + message) != std::string::npos;
    }

    static fakegw::FakeGateway* server_;
};

// Null until SetUpTestSuite runs, so server() must not be called earlier, for instance from the
// initializer of a global.
fakegw::FakeGateway* EnvelopeServer::server_ = nullptr;

TEST_F(EnvelopeServer, ServerAcceptsTheRequestOverHttpAndHttps) {
    for (const std::string& base :
         {server().https_url(), server().https_localhost_url(), server().http_url()}) {
        SCOPED_TRACE(base);
        // Forgets the previous round, so that last_request("/pay") below can only return the
        // request of this base URL.
        server().clear_requests();
        const GatewayClient c = client(base);
        ReplyLocals reply;
        // ASSERT leaves the test at once on a failure, since the checks below need a completed
        // exchange and a recorded request.
        ASSERT_EQ(envelope_exchange(c, pay_texts(), pay_request(c), kPayCheck, reply), 1)
            << log_text();
        EXPECT_EQ(reply.get("resultCode"), "0000");
        EXPECT_EQ(reply.get("resultDesc"), gbk_text("成功"));

        const fakegw::RecordedRequest pay = server().last_request("/pay");
        EXPECT_TRUE(pay.verified) << pay.verify_error;
        EXPECT_TRUE(pay.layout_ok) << pay.layout_error;
        EXPECT_TRUE(pay.token_matches);
        EXPECT_TRUE(pay.missing_members.empty());
        EXPECT_TRUE(pay.unexpected_members.empty());
        EXPECT_TRUE(pay.non_string_members.empty());
        EXPECT_EQ(pay.method, "POST");
        EXPECT_EQ(pay.plain("payPwd"), kPassword);
        EXPECT_EQ(pay.plain("ordDetail"), gbk_text("[{\"name\":\"阿莫西林\"}]"));
        EXPECT_EQ(pay.header("User-Agent"), "client");
        EXPECT_EQ(pay.header("Accept"), "*,*/*");
        EXPECT_EQ(pay.header("Accept-Language"), "zh-cn");
        EXPECT_EQ(pay.header("Content-Type"), "application/x-www-form-urlencoded");
        EXPECT_EQ(pay.header("Accept-Encoding"), "gzip, deflate");
    }
    // Over HTTP (the last round) the record keeps the header order.
    const fakegw::RecordedRequest pay = server().last_request("/pay");
    // Only the four named headers are collected, in the order in which they arrived. Others in
    // between are passed over, but a name sent twice would appear twice and fail the comparison.
    std::vector<std::string> order;
    for (const auto& header : pay.headers) {
        for (const char* name : {"Accept", "Accept-Language", "Content-Type", "Accept-Encoding"}) {
            if (header.first == name) {
                order.push_back(name);
            }
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Accept", "Accept-Language", "Content-Type",
                                               "Accept-Encoding"}));
}

// A MAC that is absent, empty or of the wrong JSON type must be treated like one that differs:
// result 0 and an error line with the remote and local values. The default Reply carries result
// code 0000 and the client uses sign type YES, which is the combination that triggers the check.
TEST_F(EnvelopeServer, WrongMacGivesZeroWithTheMismatchLine) {
    for (SignMode mode : {SignMode::kWrong, SignMode::kOtherKey, SignMode::kOmit, SignMode::kEmpty,
                          SignMode::kNumber}) {
        SCOPED_TRACE(static_cast<int>(mode));
        clear_log();
        server().push_reply("/pay", Reply().sign(mode));
        const GatewayClient c = client(server().http_url());
        ReplyLocals reply;
        EXPECT_EQ(envelope_exchange(c, pay_texts(), pay_request(c), kPayCheck, reply), 0);
        const std::string start = gbk_text("支付接口本地验签失败") + ": remote ";
        const std::string log = log_text();
        const size_t at = log.find(":  VEMTORA_LOG_ERROR " + start);
        ASSERT_NE(at, std::string::npos) << log;
        // The search starts at the error line found above, so an earlier occurrence of the text
        // would not count.
        EXPECT_NE(log.find(" VS local ", at), std::string::npos);
        // The reply is logged even though it is then refused.
        EXPECT_TRUE(logged("VEMTORA_LOG_INFO", "Get pay response:{"));
    }
}

TEST_F(EnvelopeServer, CheckRunsOnlyForSignTypeYesAndResultCode0000) {
    // Only the first row has both conditions, the exact text YES and the string 0000, and only it
    // gives 0. Lower-case yes does not count as YES. A result code sent as the number 0 reads as
    // an empty string, which is not 0000, so its wrong MAC goes unnoticed and the result is 1.
    struct Row {
        const char* name;
        std::string sign_type;
        Reply reply;
        int result;
        std::string result_code;
    } rows[] = {
        {"YES and 0000, wrong MAC", "YES", Reply().sign(SignMode::kWrong), 0, ""},
        {"YES, other code, wrong MAC", "YES",
         Reply::result("1001", "余额不足").sign(SignMode::kWrong), 1, "1001"},
        {"YES, other code, no MAC", "YES", Reply::result("1001", "余额不足").sign(SignMode::kOmit),
         1, "1001"},
        {"lower-case yes, 0000, wrong MAC", "yes", Reply().sign(SignMode::kWrong), 1, "0000"},
        {"NO, 0000, no MAC", "NO", Reply().sign(SignMode::kOmit), 1, "0000"},
        {"YES, result code a number", "YES",
         Reply().set_value("resultCode", Json::Value(0)).sign(SignMode::kWrong), 1, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        clear_log();
        server().push_reply("/pay", row.reply);
        const GatewayClient c = client(server().http_url(), row.sign_type);
        ReplyLocals reply;
        EXPECT_EQ(envelope_exchange(c, pay_texts(), pay_request(c), kPayCheck, reply), row.result);
        // After a result of 0 the reply members are not looked at, so the empty code in the first
        // row is only a filler.
        if (row.result == 1) {
            EXPECT_EQ(reply.get("resultCode"), row.result_code);
            EXPECT_EQ(log_text().find("VEMTORA_LOG_ERROR"), std::string::npos) << log_text();
        }
        // The request must verify in every row, also with sign type NO or yes: the setting changes
        // what happens to the reply, not whether the server can verify the request.
        EXPECT_TRUE(server().last_request("/pay").verified);
    }
}

TEST_F(EnvelopeServer, RepliesThatDoNotParseOrHaveWrongTypesNeverCrash) {
    // The raw row with invalid bytes gives its length because the text contains a zero byte: 6
    // characters of JSON, then ff, 00 and fe make 9. Without the length the string would end after
    // 7. JSON null is the odd one out with result 1: it yields an empty reply, which has no result
    // code 0000, so no MAC is asked for.
    struct Row {
        const char* name;
        Reply reply;
        int result;
    } rows[] = {
        {"not JSON", Reply::raw("<html><body>502 Bad Gateway</body></html>"), 0},
        {"empty body", Reply::raw(""), 0},
        {"array", Reply::raw("[{\"resultCode\":\"0000\"}]"), 0},
        {"number", Reply::raw("42"), 0},
        {"invalid bytes and zeros", Reply::raw(std::string("{\"a\":\"\xff\x00\xfe", 9)), 0},
        {"signContent a number", Reply().sign(SignMode::kNumber), 0},
        {"members of other types",
         Reply()
             .set_value("ordStat", Json::Value(Json::objectValue))
             .set_value("merId", Json::Value(Json::arrayValue))
             .set_value("ordAmt", Json::Value(1250))
             .set_value("payResultDesc", Json::Value(true)),
         1},
        {"JSON null", Reply::raw("null"), 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        clear_log();
        server().push_reply("/pay", row.reply);
        const GatewayClient c = client(server().http_url());
        ReplyLocals reply;
        EXPECT_EQ(envelope_exchange(c, pay_texts(), pay_request(c), kPayCheck, reply), row.result)
            << log_text();
        // Holds after a failure too: callers can read from the reply without first asking whether
        // there was one.
        EXPECT_TRUE(reply.json().isObject());
        for (const char* name : {"ordStat", "merId", "ordAmt", "payResultDesc"}) {
            // A member that is missing, or is an object, array, number or boolean, reads as an
            // empty string; the number 1250 is not turned into text.
            if (row.result == 1) {
                EXPECT_EQ(reply.get(name), "") << name;
            }
        }
    }
    const GatewayClient c = client(server().http_url());
    // [1,2] is valid JSON but not an object, and it still ends in the parse failure line. The
    // receive line is written as well, so the log shows what the server really sent.
    server().push_reply("/pay", Reply::raw("[1,2]"));
    ReplyLocals reply;
    clear_log();
    EXPECT_EQ(envelope_exchange(c, pay_texts(), pay_request(c), kPayCheck, reply), 0);
    EXPECT_TRUE(logged("VEMTORA_LOG_INFO", "Get pay response:[1,2]"));
    EXPECT_TRUE(logged("VEMTORA_LOG_ERROR", gbk_text("支付数据解析失败")));
}

TEST_F(EnvelopeServer, SlowServerTimesOutWithTwoWithinSeconds) {
    // The object stays in scope for the whole test, so the short limit covers both the envelope
    // call and the direct HttpClient call.
    const ShortHttpTimeOut short_time_out("1500");
    server().push_reply("/pay", Reply().delay(std::chrono::milliseconds(6000)));
    const GatewayClient c = client(server().http_url());
    ReplyLocals reply;
    testing::internal::CaptureStderr();
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(envelope_exchange(c, pay_texts(), pay_request(c), kPayCheck, reply), 0);
    // The bound lies between the limit of 1500 and the server's delay of 6000. A client that
    // ignored the limit and waited for the reply would take at least 6000 and fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5500));
    // envelope_exchange also returns 0 for a wrong MAC or an unreadable reply. The diagnostic on
    // stderr and the absent receive line are what identify a timeout here.
    EXPECT_NE(testing::internal::GetCapturedStderr().find("dwError = 28"), std::string::npos);
    // Only the send line (and the diagnostic): nothing about a reply.
    EXPECT_TRUE(logged("VEMTORA_LOG_INFO", "Send pay request:{"));
    EXPECT_EQ(log_text().find("Get pay response:"), std::string::npos);

    server().set_reject_unverified(false); // a bare body, for the transport alone
    server().push_reply("/trans_query", Reply().delay(std::chrono::milliseconds(6000)));
    // Starts non-empty to show that a failed call empties the output instead of leaving old bytes
    // that could pass for a reply.
    std::string bytes = "stale";
    testing::internal::CaptureStderr();
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(HttpClient("client", server().ca_file())
                  .post_bytes(server().https_url() + "/trans_query", "{}", bytes),
              kHttpTimeout);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5500));
    // The text is not needed, but the capture has to be ended: GoogleTest allows only one stderr
    // capture at a time.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(bytes, "");
}

TEST_F(EnvelopeServer, HttpsServerMustProveItsHostName) {
    // The last row is the control. It uses the same client and CA file and must succeed, so the
    // two failures above it come from the certificates and not from a broken setup.
    struct Row {
        const char* name;
        std::string base;
        int result;
    } rows[] = {
        {"certificate for another host name", server().https_wrong_host_url(), kHttpFailed},
        {"certificate from no trusted issuer", server().https_untrusted_url(), kHttpFailed},
        {"certificate for 127.0.0.1", server().https_url(), kHttpOk},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        server().clear_requests();
        std::string reply = "stale";
        testing::internal::CaptureStderr();
        // The body is no real envelope, which does not matter here: the result speaks for the
        // transport alone, and a server that answers with an error status still gives kHttpOk.
        EXPECT_EQ(HttpClient("client", server().ca_file()).post(row.base + "/pay", "{}", reply),
                  row.result);
        const std::string err = testing::internal::GetCapturedStderr();
        if (row.result != kHttpOk) {
            EXPECT_EQ(reply, "");
            // rfind with position 0 can only match at the very start, so this tests that the
            // diagnostic begins with the text.
            EXPECT_EQ(err.rfind("dwError = ", 0), 0u) << err;
            EXPECT_TRUE(server().requests("/pay").empty()); // nothing reached the handler
        }
    }
}

// The CA file comes from the caller (the configuration), never from the environment: a
// process environment cannot change whom a till trusts.
TEST_F(EnvelopeServer, TrustedCertificatesNeverComeFromTheEnvironment) {
    // Each variable names the very CA file that would make the server trusted. If one of them were
    // honoured, the calls below would succeed and the test would fail.
    setenv("VEMTORA_CA_FILE", server().ca_file().c_str(), 1);
    setenv("SSL_CERT_FILE", server().ca_file().c_str(), 1);
    setenv("CURL_CA_BUNDLE", server().ca_file().c_str(), 1);
    std::string reply;
    testing::internal::CaptureStderr();
    const std::string url = server().https_url() + "/pay";
    // The results are kept in variables and checked only after the environment has been restored,
    // so the variables are gone before the first expectation and before the final call.
    const int without_setting = HttpClient("client").post(url, "{}", reply);
    ScratchDir dir;
    const int download =
        download_to_file(server().logo_url("0001", true), dir.file("0001.jpg"));
    testing::internal::GetCapturedStderr();
    unsetenv("VEMTORA_CA_FILE");
    unsetenv("SSL_CERT_FILE");
    unsetenv("CURL_CA_BUNDLE");
    EXPECT_EQ(without_setting, kHttpFailed);
    EXPECT_EQ(download, kHttpFailed);
    EXPECT_TRUE(server().requests("/pay").empty());
    // The same URL succeeds once the CA file is passed in, now without the variables. This shows
    // that the refusals above were about trust and not about the server.
    EXPECT_EQ(HttpClient("client", server().ca_file()).post(url, "{}", reply), kHttpOk);
}

// A download that began over https may be redirected to https only; one over http to either.
TEST_F(EnvelopeServer, RedirectsNeverLeaveHttps) {
    struct Row {
        const char* name;
        bool https;           // the scheme the download begins with
        std::string location; // where the logo redirects to
        int result;
    } rows[] = {
        {"https to http", true, server().logo_url("0002"), kHttpFailed},
        {"https to https", true, server().logo_url("0002", true), kHttpOk},
        {"http to https", false, server().logo_url("0002", true), kHttpOk},
        {"http to http", false, server().logo_url("0002"), kHttpOk},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        server().clear_requests();
        server().set_logo_redirect("0001.jpg", row.location);
        ScratchDir dir;
        testing::internal::CaptureStderr();
        // Every row passes kHttpOrHttps, so the refusal of https to http holds even when the
        // caller's option names both schemes.
        EXPECT_EQ(download_to_file(server().logo_url("0001", row.https), dir.file("0001.jpg"),
                                   kDownloadCap, 0, Redirects::kHttpOrHttps, server().ca_file()),
                  row.result);
        testing::internal::GetCapturedStderr();
        // Two logo requests mean the original and the redirected one. A refused redirect leaves
        // just the first, so nothing was asked for over plain HTTP.
        const bool followed = server().logo_requests().size() == 2;
        EXPECT_EQ(followed, row.result == kHttpOk);
        EXPECT_EQ(platform::file_exists(dir.file("0001.jpg")), row.result == kHttpOk);
    }
    // The server outlives this test, and later ones download the same file name from it.
    server().set_logo_fault("0001.jpg", fakegw::LogoFault::kOk);
}

TEST_F(EnvelopeServer, ErrorStatusBodyIsTheReply) {
    // The status 500 does not turn the exchange into a failure. The body is parsed as usual, and
    // code 9999 needs no MAC check, so the result is 1 and the caller sees the gateway's own code
    // and text.
    server().push_reply("/pay", Reply::result("9999", "系统繁忙").status(500));
    const GatewayClient c = client(server().http_url());
    ReplyLocals reply;
    EXPECT_EQ(envelope_exchange(c, pay_texts(), pay_request(c), kPayCheck, reply), 1);
    EXPECT_EQ(reply.get("resultCode"), "9999");
    EXPECT_EQ(reply.get("resultDesc"), gbk_text("系统繁忙"));

    server().set_reject_unverified(false); // a bare body, for the transport alone
    server().push_reply("/trans_query", Reply::raw("internal error").status(500));
    std::string body;
    EXPECT_EQ(HttpClient("client").post(server().http_url() + "/trans_query", "{}", body), kHttpOk);
    EXPECT_EQ(body, "internal error");
}

TEST_F(EnvelopeServer, CompressedRepliesAreDecoded) {
    // HTTP's deflate means a zlib-wrapped stream, but some servers send the bare deflate data
    // under the same name. The last entry covers that form.
    for (const char* coding : {"gzip", "deflate", "deflate_raw"}) {
        SCOPED_TRACE(coding);
        server().push_reply("/pay",
                            Reply().set("resultDesc", "\xe6\x88\x90\xe5\x8a\x9f").encoding(coding));
        const GatewayClient c = client(server().https_url());
        ReplyLocals reply;
        EXPECT_EQ(envelope_exchange(c, pay_texts(), pay_request(c), kPayCheck, reply), 1)
            << log_text();
        EXPECT_EQ(reply.get("resultDesc"), gbk_text("成功"));
        // Makes sure that the server really encoded the reply; otherwise a plain one would pass
        // the checks above without any decoding.
        EXPECT_EQ(server().last_request("/pay").reply_encoding, coding);
    }
}

TEST_F(EnvelopeServer, GbkAndTrailByteTextsSurviveBothDirections) {
    const GatewayClient c = client(server().http_url());
    // The reply is given in UTF-8 and read back in GBK, while the addiInfo of the request starts
    // out in GBK and must compare equal to the same GBK bytes at the server.
    server().push_reply("/pay", Reply()
                                    .set("resultDesc", kTrailUtf8)
                                    .set("payResultDesc", "\xe6\x88\x90" + kTrailUtf8)
                                    .set("payResultCode", "00"));
    ReplyLocals reply;
    ASSERT_EQ(envelope_exchange(c, pay_texts(), pay_request(c, gbk_text("备注") + kTrailGbk),
                                kPayCheck, reply),
              1)
        << log_text();
    const fakegw::RecordedRequest pay = server().last_request("/pay");
    EXPECT_TRUE(pay.verified) << pay.verify_error;
    EXPECT_EQ(pay.member("addiInfo"), gbk_text("备注") + kTrailGbk);
    EXPECT_EQ(reply.get("resultDesc"), kTrailGbk);
    EXPECT_EQ(reply.get("payResultDesc"), gbk_text("成") + kTrailGbk);
    EXPECT_TRUE(logged("VEMTORA_LOG_INFO", "Get pay response:"));
    // The receive line is in the local code page, like every log line.
    EXPECT_NE(log_text().find(kTrailGbk), std::string::npos);
}

TEST_F(EnvelopeServer, NoSecretInClearInTheLog) {
    static const std::string parse = gbk_text("撤销订单回复数据解析失败");
    static const std::string mismatch = gbk_text("查询接口本地验签失败");
    const OperationTexts cert_texts{"/wanda_check_cert", "Send wanda_check_cert request:",
                                    "Get wanda_check_cert response:", parse.c_str(),
                                    mismatch.c_str()};
    const fakegw::Keys keys = test_keys();
    for (const std::string sign_type : {"YES", "NO"}) {
        SCOPED_TRACE(sign_type);
        const GatewayClient c = client(server().http_url(), sign_type);
        ReplyLocals reply;
        server().push_reply("/pay", Reply().set("payResultCode", "00"));
        EXPECT_EQ(envelope_exchange(c, pay_texts(), pay_request(c), kPayCheck, reply), 1);

        Json::Value cert(Json::objectValue);
        envelope_add_client_members(cert, c, kToken | kVersionId);
        cert["certType"] = "01";
        cert["certNo"] = kCert;
        envelope_add_client_members(cert, c, kSignType);
        server().push_reply("/wanda_check_cert", Reply().set("shangbaoNo", "SB7700123456"));
        EXPECT_EQ(envelope_exchange(
                      c, cert_texts, cert,
                      {{"isShangbaoNo", false}, {"shangbaoNo", false}, {"signType", false}}, reply),
                  1)
            << log_text();
        EXPECT_EQ(reply.get("shangbaoNo"), "SB7700123456");
    }
    const std::string log = log_text();
    for (const std::string& secret : {kPassword, kCard, kCert, std::string("SB7700123456"),
                                      keys.token, keys.mac_key, keys.pin_key, keys.secret_key}) {
        SCOPED_TRACE(secret);
        EXPECT_EQ(log.find(secret), std::string::npos) << log;
    }
    EXPECT_NE(log.find("\"accId\" : \"************2233\""), std::string::npos) << log;
    EXPECT_NE(log.find("\"certNo\" : \"**************4512\""), std::string::npos);
    EXPECT_NE(log.find("\"payPwd\" : \"******\""), std::string::npos);
    EXPECT_NE(log.find("\"token\" : \"******\""), std::string::npos);
    // The reply, which holds a secret, shows as its masked reading written out again.
    EXPECT_NE(log.find("Get wanda_check_cert response:{\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\"shangbaoNo\" : \"********3456\""), std::string::npos);
}

TEST_F(EnvelopeServer, LogoDownloadsWholeOrNotAtAll) {
    ScratchDir dir;
    const std::string target = dir.file("0001.jpg");
    ASSERT_EQ(download_to_file(server().logo_url("0001"), target), kHttpOk);
    EXPECT_EQ(read_bytes(target), fakegw::FakeGateway::logo_bytes("0001.jpg"));
    ASSERT_EQ(download_to_file(server().logo_url("0002", true), dir.file("0002.jpg"), kDownloadCap,
                               0, Redirects::kHttpOrHttps, server().ca_file()),
              kHttpOk);
    EXPECT_EQ(read_bytes(dir.file("0002.jpg")), fakegw::FakeGateway::logo_bytes("0002.jpg"));

    using fakegw::LogoFault;
    for (LogoFault fault : {LogoFault::k404, LogoFault::k500, LogoFault::kCut}) {
        SCOPED_TRACE(static_cast<int>(fault));
        // The target already holds a complete logo from the first download. Each failing download
        // must leave those bytes as they are, also when the transfer breaks off part way.
        server().set_logo_fault("0001.jpg", fault, 1);
        testing::internal::CaptureStderr();
        EXPECT_EQ(download_to_file(server().logo_url("0001"), target), kHttpFailed);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(read_bytes(target), fakegw::FakeGateway::logo_bytes("0001.jpg"));
    }
    std::vector<std::string> files, folders;
    ASSERT_TRUE(platform::list_dir(dir.path(), files, folders));
    // Just the two finished logos: the three failed downloads left no partial or temporary file in
    // the folder.
    EXPECT_EQ(files.size(), 2u);
}

TEST_F(EnvelopeServer, DownloadTimeLimitCutsAStalledServerShort) {
    ScratchDir dir;
    const std::string target = dir.file("0001.jpg");
    server().set_logo_fault("0001.jpg", fakegw::LogoFault::kDelay, 1, 10000);
    const auto start = std::chrono::steady_clock::now();
    testing::internal::CaptureStderr();
    // The limit of 300 is far below the server's delay of 10000, and the result must be
    // kHttpTimeout, not the general kHttpFailed. The bound of five seconds leaves room for a slow
    // machine yet stays under the full delay.
    EXPECT_EQ(download_to_file(server().logo_url("0001"), target, kDownloadCap, 300), kHttpTimeout);
    testing::internal::GetCapturedStderr();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // No earlier copy exists here, so after the timeout there must be no file at all, not even an
    // empty one.
    EXPECT_FALSE(platform::file_exists(target));
}

} // namespace
