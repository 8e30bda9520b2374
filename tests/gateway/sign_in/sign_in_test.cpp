// The sign-in against the test gateway server over HTTPS with sign type "YES": the signed
// request, the checked reply, the keys, the gateway list, the logo cache, and every way a
// sign-in can fail.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/json.h>

#include "gateway/digest.h"
#include "gateway/gateway_client.h"
#include "gateway/logger.h"
#include "gateway/logo_cache.h"
#include "gateway/records/login.h"
#include "platform/codepage.h"
#include "tests/fakes/gateway/fake_gateway.h"
#include "tests/gateway/sign_in/program_folder.h"

using fakegw::FakeGateway;
using fakegw::LogoFault;
using fakegw::Reply;
using fakegw::SignMode;
using test_support::MessageBoxRecorder;
using test_support::ProgramFolder;

namespace {

constexpr const char* kMerId = "M0001";
const std::vector<std::string> kGateIds = {"0001", "0002", "0003"};

std::string tomorrow() {
    std::time_t now = std::time(nullptr) + 24 * 3600;
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[16];
    std::strftime(buffer, sizeof buffer, "%Y%m%d", &local);
    return buffer;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class SignInTest : public ::testing::Test {
protected:
    void SetUp() override {
        ProgramFolder::reset();
        setenv("VEMTORA_HTTP_CONNECT_TIMEOUT_MS", "10000", 1);
        setenv("VEMTORA_HTTP_TIMEOUT_MS", "15000", 1);
        setenv("VEMTORA_DOWNLOAD_TIMEOUT_MS", "15000", 1);
        server_.install_client_keys(ProgramFolder::dir(), kMerId, "server_pub.pem");
        configure("YES", server_.https_url());
        g_loginResp = LoginReply();
        g_gateList.clear();
        request_.mer_id = kMerId;
        request_.mer_dep_id = "D01";
        request_.mer_term_id = "T01";
        request_.device_id = "DEV01";
        request_.config_dir = "never sent";
    }

    // The test server's CA trusted through the setting, as an installation names it.
    void configure(const std::string& sign_type, const std::string& server_url) {
        configure_with(sign_type, server_url, "ca_file=" + server_.ca_file());
    }

    void configure_with(const std::string& sign_type, const std::string& server_url,
                        const std::string& ca_line) {
        ProgramFolder::write("vemtora_config.ini",
                             std::string("mer_id=") + kMerId + "\npublic_key=server_pub.pem\n");
        ProgramFolder::write("serviceconfig.ini", "product_id=P01\nversion_id=1.0.0\n"
                                                  "device_type=02\nsign_type=" +
                                                      sign_type + "\nserver_url=" + server_url +
                                                      "\n" + ca_line + "\n");
        ASSERT_EQ(client_.load_config("vemtora_config.ini", "serviceconfig.ini"), 1);
        ASSERT_TRUE(client_.check_merchant_key_file(kMerId));
    }

    int sign_in() { return client_.user_login(request_, &g_loginResp); }

    // The gates of the server's list with their logos on the HTTPS listener.
    std::string logo_list() const {
        std::string list;
        for (const std::string& id : kGateIds) {
            list += server_.logo_url(id, true);
        }
        return list;
    }

    void expect_logos_cached() const {
        std::vector<std::string> expected;
        for (const std::string& id : kGateIds) {
            expected.push_back(id + ".jpg");
            EXPECT_EQ(ProgramFolder::read("pic/" + id + ".jpg"),
                      FakeGateway::logo_bytes(id + ".jpg"))
                << id;
        }
        expected.push_back("logo.tmp");
        EXPECT_EQ(ProgramFolder::files_in("pic"), expected);
        EXPECT_EQ(ProgramFolder::read("pic/logo.tmp"), base64_encode(logo_list()));
    }

    void expect_keys(const fakegw::Keys& keys) const {
        EXPECT_EQ(client_.mac_key, keys.mac_key);
        EXPECT_EQ(client_.pin_key, keys.pin_key);
        EXPECT_EQ(client_.secret_key, keys.secret_key);
        EXPECT_EQ(client_.token, keys.token);
    }

    FakeGateway server_;
    MessageBoxRecorder boxes_;
    GatewayClient client_;
    LoginRequest request_;
};

TEST_F(SignInTest, FullSignInOverHttps) {
    ASSERT_EQ(sign_in(), 1);

    // The request: every member, RSA-signed with the merchant key, over TLS.
    const fakegw::RecordedRequest request = server_.last_request("/user_login");
    EXPECT_EQ(request.listener, "https");
    EXPECT_EQ(request.verify, "rsa");
    EXPECT_TRUE(request.verified) << request.verify_error;
    EXPECT_TRUE(request.layout_ok) << request.layout_error;
    EXPECT_TRUE(request.missing_members.empty());
    EXPECT_TRUE(request.unexpected_members.empty());
    EXPECT_FALSE(request.has("token"));
    EXPECT_EQ(request.member("merId"), kMerId);
    EXPECT_EQ(request.member("merDepId"), "D01");
    EXPECT_EQ(request.member("merTermId"), "T01");
    EXPECT_EQ(request.member("deviceId"), "DEV01");
    EXPECT_EQ(request.member("productId"), "P01");
    EXPECT_EQ(request.member("versionId"), "1.0.0");
    EXPECT_EQ(request.member("deviceType"), "02");
    EXPECT_EQ(request.member("signType"), "YES");
    ASSERT_TRUE(request.keys_issued);

    // The reply, checked against the server key: the keys decrypted, all eight fields.
    const fakegw::Keys& keys = request.issued_keys;
    expect_keys(keys);
    EXPECT_EQ(client_.invalid_time, tomorrow() + "000000");
    EXPECT_EQ(g_loginResp.result_code, "0000");
    EXPECT_EQ(g_loginResp.result_desc, gbk_text("签到成功"));
    EXPECT_EQ(g_loginResp.token, keys.token);
    EXPECT_EQ(g_loginResp.mac_key, keys.mac_key);
    EXPECT_EQ(g_loginResp.pin_key, keys.pin_key);
    EXPECT_EQ(g_loginResp.secret_key, keys.secret_key);
    EXPECT_EQ(g_loginResp.invalid_time, tomorrow() + "000000");
    EXPECT_EQ(g_loginResp.mbr_has_open, "0");

    // The gateways in reply order, names in the local code page.
    ASSERT_EQ(g_gateList.size(), 3u);
    const std::vector<GateInfo> expected = {
        {"0001", gbk_text("微信支付"), server_.logo_url("0001", true), "^1[0-5][0-9]{16}$", "1"},
        {"0002", gbk_text("支付宝"), server_.logo_url("0002", true), "^(2[5-9]|30)[0-9]{14,22}$",
         "1"},
        {"0003", gbk_text("银联卡"), server_.logo_url("0003", true), "^62[0-9]{14,17}$", "2"},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].gate_id);
        EXPECT_EQ(g_gateList[i].gate_id, expected[i].gate_id);
        EXPECT_EQ(g_gateList[i].gate_name, expected[i].gate_name);
        EXPECT_EQ(g_gateList[i].gate_logo, expected[i].gate_logo);
        EXPECT_EQ(g_gateList[i].gate_check_rule, expected[i].gate_check_rule);
        EXPECT_EQ(g_gateList[i].show_type, expected[i].show_type);
    }

    // The logos downloaded into "pic", then the logo list.
    expect_logos_cached();
    EXPECT_EQ(server_.logo_requests().size(), 3u);

    // The log: both lines, the sign string at the level with its trailing blank, and no
    // key in any form.
    const std::string log = ProgramFolder::log_text();
    EXPECT_TRUE(contains(log, "VEMTORA_LOG_INFO Send user_login request:"));
    EXPECT_TRUE(contains(log, "VEMTORA_LOG_INFO Get user_login response:"));
    EXPECT_TRUE(contains(log, "VEMTORA_LOG_INFO  gateTypeMap=")) << log;
    Json::Value sent;
    ASSERT_TRUE(Json::Reader().parse(request.reply_body, sent));
    for (const char* name : {"macKey", "pinKey", "secretKey", "token"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(sent[name].isString());
        EXPECT_FALSE(contains(log, sent[name].asString()));
    }
    for (const std::string& key : {keys.mac_key, keys.pin_key, keys.secret_key, keys.token}) {
        EXPECT_FALSE(contains(log, key)) << key;
    }
    EXPECT_TRUE(boxes_.boxes().empty());
}

TEST_F(SignInTest, SecondIdenticalSignInDownloadsNothing) {
    ASSERT_EQ(sign_in(), 1);
    ASSERT_EQ(server_.logo_requests().size(), 3u);
    ASSERT_EQ(sign_in(), 1);
    EXPECT_EQ(server_.logo_requests().size(), 3u);
    EXPECT_TRUE(contains(ProgramFolder::log_text(), "VEMTORA_LOG_INFO No Update for logos"));
    expect_logos_cached();
    // The keys of the second sign-in are the new ones.
    expect_keys(server_.last_request("/user_login").issued_keys);
    EXPECT_EQ(g_gateList.size(), 3u);
}

TEST_F(SignInTest, ChangedOrMissingLogoListDownloadsAgain) {
    ASSERT_EQ(sign_in(), 1);
    // Deleting the list file makes the next sign-in fetch every logo again.
    std::remove(ProgramFolder::path("pic/logo.tmp").c_str());
    ASSERT_EQ(sign_in(), 1);
    EXPECT_EQ(server_.logo_requests().size(), 6u);
    expect_logos_cached();

    // The same URLs in another order count as changed.
    Json::Value groups(Json::arrayValue);
    Json::Value group(Json::objectValue);
    group["showType"] = "1";
    for (auto id = kGateIds.rbegin(); id != kGateIds.rend(); ++id) {
        Json::Value gate(Json::objectValue);
        gate["gateId"] = *id;
        gate["gateName"] = "G" + *id;
        gate["gateLogo"] = "{base}/logo/" + *id + ".jpg";
        gate["gateCheckRule"] = "";
        group["gateList"].append(gate);
    }
    groups.append(group);
    server_.set_gates(groups);
    ASSERT_EQ(sign_in(), 1);
    EXPECT_EQ(server_.logo_requests().size(), 9u);
    EXPECT_FALSE(contains(ProgramFolder::log_text(), "No Update for logos"));
    ASSERT_EQ(g_gateList.size(), 3u);
    EXPECT_EQ(g_gateList[0].gate_id, "0003");
}

// After a good sign-in, each failure: the result, what the reply record says, and that
// the keys and gateways of the good sign-in are all that is left of any sign-in.
struct FailureCase {
    const char* name;
    std::function<void(FakeGateway&)> script;
    int result;
    const char* result_code; // g_loginResp.result_code afterwards
    size_t gates;            // g_gateList entries afterwards
    const char* log_line;    // a line the failure leaves ("" for none to check)
};

void PrintTo(const FailureCase& row, std::ostream* out) {
    *out << row.name;
}

class SignInFailureTest : public SignInTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SignInFailureTest, LeavesNoSuccessBehind) {
    const FailureCase& row = GetParam();
    ASSERT_EQ(sign_in(), 1);
    const fakegw::Keys good = server_.last_request("/user_login").issued_keys;
    const LoginReply good_reply = g_loginResp;
    row.script(server_);

    EXPECT_EQ(sign_in(), row.result);
    EXPECT_EQ(g_loginResp.result_code, row.result_code);
    EXPECT_NE(g_loginResp.result_code, "0000");
    expect_keys(good);
    EXPECT_EQ(g_loginResp.token, good_reply.token);
    EXPECT_EQ(g_loginResp.mac_key, good_reply.mac_key);
    EXPECT_EQ(g_loginResp.invalid_time, good_reply.invalid_time);
    EXPECT_EQ(g_gateList.size(), row.gates);
    // The logo cache is that of the good sign-in.
    EXPECT_EQ(server_.logo_requests().size(), 3u);
    expect_logos_cached();
    if (*row.log_line != '\0') {
        EXPECT_TRUE(contains(ProgramFolder::log_text(), gbk_text(row.log_line)))
            << ProgramFolder::log_text();
    }
    // The receive line is there also when no reply came.
    const std::string log = ProgramFolder::log_text();
    EXPECT_NE(log.find("Get user_login response:"), log.rfind("Get user_login response:"));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, SignInFailureTest,
    ::testing::Values(
        // Signed with a key the client does not know: the server key is wrong.
        FailureCase{
            "WrongServerKey",
            [](FakeGateway& s) { s.push_reply("/user_login", Reply().sign(SignMode::kOtherKey)); },
            0, "", 0, "VEMTORA_LOG_ERROR 签到失败:本地验签失败"},
        FailureCase{
            "WrongSignature",
            [](FakeGateway& s) { s.push_reply("/user_login", Reply().sign(SignMode::kWrong)); }, 0,
            "", 0, "签到失败:本地验签失败"},
        FailureCase{
            "NoSignature",
            [](FakeGateway& s) { s.push_reply("/user_login", Reply().sign(SignMode::kOmit)); }, 0,
            "", 0, "签到失败:本地验签失败"},
        // A refusal the server signed is accepted: only its code and text are written.
        FailureCase{"RefusedByTheServer",
                    [](FakeGateway& s) {
                        s.push_reply("/user_login", Reply::result("1001", "商户未开通"));
                    },
                    1, "1001", 0, ""},
        // A result code that is no text is checked without a signature and fails.
        FailureCase{
            "ResultCodeNumber",
            [](FakeGateway& s) { s.push_reply("/user_login", Reply().set_value("resultCode", 0)); },
            0, "", 0, "签到失败:本地验签失败"},
        FailureCase{
            "ReplyNotJson",
            [](FakeGateway& s) { s.push_reply("/user_login", Reply::raw("<html>busy</html>")); }, 0,
            "", 0, "VEMTORA_LOG_ERROR 签到数据解析失败"},
        FailureCase{"ReplyArray",
                    [](FakeGateway& s) { s.push_reply("/user_login", Reply::raw("[\"0000\"]")); },
                    0, "", 0, "签到数据解析失败"},
        // A correctly signed "0000" reply whose key does not decrypt gives no key at all.
        FailureCase{
            "KeyDoesNotDecrypt",
            [](FakeGateway& s) { s.push_reply("/user_login", Reply().set("pinKey", "AAAA")); }, 0,
            "", 0, "VEMTORA_LOG_ERROR 签到失败:密钥解密失败"},
        // A verified "0000" reply that does not yield all three keys has failed too: no
        // key is stored empty, and none becomes an all-zero encryption key.
        FailureCase{
            "KeyMissing",
            [](FakeGateway& s) { s.push_reply("/user_login", Reply().remove("secretKey")); }, 0,
            "", 0, "签到失败:密钥解密失败"},
        FailureCase{"KeyMissingFromAPlainReply",
                    [](FakeGateway& s) {
                        s.omit_login_sign_type();
                        s.push_reply("/user_login", Reply().remove("pinKey"));
                    },
                    0, "", 0, "签到失败:密钥解密失败"},
        FailureCase{"EmptyKeyInAPlainReply",
                    [](FakeGateway& s) {
                        s.omit_login_sign_type();
                        s.push_reply("/user_login", Reply().set("macKey", ""));
                    },
                    0, "", 0, "签到失败:密钥解密失败"},
        // The block of an empty key: zero bytes only, which decrypt to nothing.
        FailureCase{"KeyDecryptsToNothing",
                    [](FakeGateway& s) {
                        fakegw::Keys keys = s.keys();
                        keys.pin_key = "";
                        s.set_keys(keys);
                    },
                    0, "", 0, "签到失败:密钥解密失败"},
        // No answer within the time-out: nothing of a reply, so the good gateways stay.
        FailureCase{"ServerDoesNotAnswer",
                    [](FakeGateway& s) {
                        setenv("VEMTORA_HTTP_TIMEOUT_MS", "1000", 1);
                        s.push_reply("/user_login", Reply().delay(std::chrono::milliseconds(4000)));
                    },
                    0, "", 3, ""}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST_F(SignInTest, UnreachableServerFailsAtOnce) {
    ASSERT_EQ(sign_in(), 1);
    configure("YES", "https://127.0.0.1:1");
    EXPECT_EQ(sign_in(), 0);
    EXPECT_EQ(g_loginResp.result_code, "");
    EXPECT_EQ(g_gateList.size(), 3u);
}

// The server's certificate is trusted through the "ca_file" setting alone (relative to the
// program folder or absolute); without it only the system's store counts, whatever the
// environment says.
TEST_F(SignInTest, TrustedCertificatesComeFromTheSetting) {
    std::filesystem::copy_file(server_.ca_file(), ProgramFolder::path("test_ca.pem"));
    configure_with("YES", server_.https_url(), "ca_file=test_ca.pem");
    ASSERT_EQ(sign_in(), 1);
    EXPECT_EQ(client_.config.ca_file, ProgramFolder::path("test_ca.pem"));

    setenv("VEMTORA_CA_FILE", server_.ca_file().c_str(), 1);
    configure_with("YES", server_.https_url(), "");
    EXPECT_EQ(client_.config.ca_file, "");
    EXPECT_EQ(sign_in(), 0);
    unsetenv("VEMTORA_CA_FILE");
    EXPECT_EQ(g_loginResp.result_code, "");
    EXPECT_EQ(server_.requests("/user_login").size(), 1u);
}

TEST_F(SignInTest, UnsignableRequestIsNotSent) {
    ProgramFolder::write(std::string(kMerId) + "_pri.pem", "no key here");
    g_loginResp.result_code = "0000"; // as an earlier sign-in may have left it
    EXPECT_EQ(sign_in(), 0);
    EXPECT_TRUE(server_.requests("/user_login").empty());
    EXPECT_EQ(g_loginResp.result_code, "");
    EXPECT_TRUE(contains(ProgramFolder::log_text(), gbk_text("签到失败:请求签名失败")));
}

// ---- Sign types ----------------------------------------------------------------------

// With the configuration's sign type other than "YES" the reply is not checked, but keys
// that the reply says are encrypted are still decrypted.
TEST_F(SignInTest, UncheckedReplyStillDecryptsItsKeys) {
    configure("NO", server_.https_url());
    server_.push_reply("/user_login", Reply().sign(SignMode::kWrong));
    ASSERT_EQ(sign_in(), 1);
    EXPECT_EQ(g_loginResp.result_code, "0000");
    expect_keys(server_.last_request("/user_login").issued_keys);
    EXPECT_FALSE(contains(ProgramFolder::log_text(), "VEMTORA_LOG_INFO  "));
    EXPECT_EQ(server_.last_request("/user_login").member("signType"), "NO");
}

TEST_F(SignInTest, PlainKeysWhenTheReplyHasNoSignType) {
    server_.omit_login_sign_type();
    ASSERT_EQ(sign_in(), 1);
    expect_keys(server_.last_request("/user_login").issued_keys);
    // Sent plain, and still absent from the log.
    const std::string log = ProgramFolder::log_text();
    EXPECT_FALSE(contains(log, client_.mac_key));
    EXPECT_FALSE(contains(log, client_.pin_key));
}

TEST_F(SignInTest, UncheckedResultCodeNumberGivesAnEmptyCode) {
    configure("NO", server_.https_url());
    g_loginResp.result_code = "0000";
    server_.push_reply("/user_login", Reply().set_value("resultCode", 7));
    EXPECT_EQ(sign_in(), 1);
    EXPECT_EQ(g_loginResp.result_code, "");
    EXPECT_TRUE(g_gateList.empty());
}

// ---- The logo cache ------------------------------------------------------------------

TEST_F(SignInTest, LogoServerFailingHalfWayLeavesNoLogoList) {
    server_.set_logo_fault("0002.jpg", LogoFault::kCut, 1);
    ASSERT_EQ(sign_in(), 1);
    EXPECT_EQ(ProgramFolder::files_in("pic"), (std::vector<std::string>{"0001.jpg", "0003.jpg"}));
    EXPECT_TRUE(
        contains(ProgramFolder::log_text(), "VEMTORA_LOG_ERROR Fail to download picture file: " +
                                                ProgramFolder::path("pic/0002.jpg")));
    // The next sign-in downloads every logo again.
    ASSERT_EQ(sign_in(), 1);
    EXPECT_EQ(server_.logo_requests().size(), 6u);
    expect_logos_cached();
}

// One gateway with a bad logo among good ones: what lands in "pic" and whether the logo
// list is written.
struct LogoCase {
    const char* name;
    std::string gate_id;
    std::string gate_logo; // "{base}" is the listener's URL
    std::function<void(FakeGateway&)> fault;
    bool list_written; // gates that get no picture on purpose do not block it
};

void PrintTo(const LogoCase& row, std::ostream* out) {
    *out << row.name;
}

class LogoSafetyTest : public SignInTest, public ::testing::WithParamInterface<LogoCase> {};

TEST_P(LogoSafetyTest, OnlyWholePicturesOfPlainNames) {
    const LogoCase& row = GetParam();
    Json::Value group(Json::objectValue);
    group["showType"] = "1";
    for (const std::string& id : {std::string("0001"), row.gate_id}) {
        Json::Value gate(Json::objectValue);
        gate["gateId"] = id;
        gate["gateName"] = "G";
        gate["gateLogo"] = id == "0001" ? "{base}/logo/0001.jpg" : row.gate_logo;
        group["gateList"].append(gate);
    }
    Json::Value groups(Json::arrayValue);
    groups.append(group);
    server_.set_gates(groups);
    if (row.fault) {
        row.fault(server_);
    }
    ProgramFolder::write("pic/stale.jpg", "old");

    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(sign_in(), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    ASSERT_EQ(g_gateList.size(), 2u);

    std::vector<std::string> expected = {"0001.jpg"};
    if (row.list_written) {
        expected.push_back("logo.tmp");
    }
    // No partial or temporary file, nothing outside "pic", the old pictures gone.
    EXPECT_EQ(ProgramFolder::files_in("pic"), expected);
    EXPECT_EQ(ProgramFolder::read("pic/0001.jpg"), FakeGateway::logo_bytes("0001.jpg"));
    EXPECT_FALSE(ProgramFolder::exists("evil.jpg"));
    EXPECT_FALSE(ProgramFolder::exists("x.jpg"));
}

INSTANTIATE_TEST_SUITE_P(
    Logos, LogoSafetyTest,
    ::testing::Values(
        LogoCase{"ParentFolderId", "../evil", "{base}/logo/0002.jpg", nullptr, true},
        LogoCase{"PathInId", "sub/x", "{base}/logo/0002.jpg", nullptr, true},
        LogoCase{"BackslashInId", "..\\evil", "{base}/logo/0002.jpg", nullptr, true},
        LogoCase{"DriveColonInId", "C:x", "{base}/logo/0002.jpg", nullptr, true},
        LogoCase{"EmptyId", "", "{base}/logo/0002.jpg", nullptr, true},
        LogoCase{"FileUrl", "0002", "file:///etc/hostname", nullptr, false},
        LogoCase{"FtpUrl", "0002", "ftp://127.0.0.1/0002.jpg", nullptr, false},
        LogoCase{"EmptyUrl", "0002", "", nullptr, false},
        LogoCase{"NotFound", "0002", "{base}/logo/0002.jpg",
                 [](FakeGateway& s) { s.set_logo_fault("0002.jpg", LogoFault::k404); }, false},
        LogoCase{"OverTheSizeCap", "0002", "{base}/logo/0002.jpg",
                 [](FakeGateway& s) { s.set_logo_fault("0002.jpg", LogoFault::kLarge); }, false},
        LogoCase{"SlowerThanTheTimeOut", "0002", "{base}/logo/0002.jpg",
                 [](FakeGateway& s) {
                     setenv("VEMTORA_DOWNLOAD_TIMEOUT_MS", "1000", 1);
                     s.set_logo_fault("0002.jpg", LogoFault::kDelay, -1, 4000);
                 },
                 false}),
    [](const ::testing::TestParamInfo<LogoCase>& info) { return info.param.name; });

// All downloads of one refresh share one time limit: slow logos cannot hold the sign-in
// (and the cashier, who cannot close its wait) for their number times the limit. What is
// not fetched in time waits for the next sign-in, so the logo list is not written.
TEST_F(SignInTest, LogoDownloadsShareOneTimeLimit) {
    constexpr long kLimitMs = 3000;
    constexpr int kDelayMs = 1500;
    std::vector<GateInfo> gates;
    for (const char* id : {"0001", "0002", "0003", "0004", "0005"}) {
        gates.push_back({id, "G", server_.logo_url(id, true), "", "1"});
    }
    server_.set_logo_fault("*", LogoFault::kDelay, -1, kDelayMs);

    const auto start = std::chrono::steady_clock::now();
    refresh_logo_cache(gates, server_.ca_file(), kLimitMs);
    const long took_ms = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::steady_clock::now() - start)
                                               .count());
    // Each download alone would be within the limit; five of them are not.
    EXPECT_LT(took_ms, kLimitMs + 2500);
    const std::vector<std::string> fetched = ProgramFolder::files_in("pic");
    EXPECT_LT(fetched.size(), gates.size());
    EXPECT_EQ(std::count(fetched.begin(), fetched.end(), "logo.tmp"), 0);
    EXPECT_LT(server_.logo_requests().size(), gates.size());
    EXPECT_TRUE(contains(ProgramFolder::log_text(), "pictures left for the next sign-in"))
        << ProgramFolder::log_text();

    // The next refresh, with a quick server, fetches them all and records the list.
    server_.set_logo_fault("*", LogoFault::kOk);
    refresh_logo_cache(gates, server_.ca_file(), kLimitMs);
    EXPECT_EQ(ProgramFolder::files_in("pic"),
              (std::vector<std::string>{"0001.jpg", "0002.jpg", "0003.jpg", "0004.jpg",
                                        "0005.jpg", "logo.tmp"}));
}

// An empty gateway list empties the folder and writes an empty list, every time.
TEST_F(SignInTest, EmptyGatewayListEmptiesThePictures) {
    ASSERT_EQ(sign_in(), 1);
    server_.set_gates(Json::Value(Json::arrayValue));
    for (int i = 0; i < 2; ++i) {
        ProgramFolder::write("pic/0001.jpg", "old");
        ASSERT_EQ(sign_in(), 1);
        EXPECT_TRUE(g_gateList.empty());
        EXPECT_EQ(ProgramFolder::files_in("pic"), std::vector<std::string>{"logo.tmp"});
        EXPECT_EQ(ProgramFolder::read("pic/logo.tmp"), "");
    }
}

} // namespace
