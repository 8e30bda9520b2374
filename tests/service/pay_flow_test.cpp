// The pay flow and the run step with windows of the test's own (they record what the
// service asks of them and play the cashier), against the test gateway server: the checks
// and their boxes, the presets, the sign-in verdict, the layout by screen width, the reuse
// path and the entries that are refused.

#include <chrono>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "gateway/gateway.h"
#include "service/entry_guard.h"
#include "service/service.h"
#include "tests/fakes/gateway/fake_gateway.h"
#include "tests/gateway/sign_in/program_folder.h"
#include "tests/service/host_recorder.h"
#include "tests/service/recording_windows.h"

using fakegw::FakeGateway;
using fakegw::Reply;
using test_support::MessageBoxRecorder;
using test_support::ProgramFolder;
using test_support::RecordingWindows;

namespace {

// The Base64 text that vemtora_request takes: a payment (operation code "00") with fixed order
// data. Only the merchant id varies, and it is pasted in unescaped.
std::string request(const std::string& mer_id = "M0001") {
    return base64_encode(R"({"operationCode":"00","merId":")" + mer_id +
                             R"(","merDepId":"D01","merTermId":"T01","deviceId":"DEV01",)"
                             R"("merOrdDate":"20261226","merOrdId":"ORD-1","ordAmt":"1205"})",
                         false);
}

// Shortens an answer to its form and result code, such as "record 9999" or "json 9999". A JSON
// answer without the code gives "json " with nothing after it.
std::string result_code(const HostAnswer& answer) {
    if (answer.is_record) {
        return "record " + answer.record[0];
    }
    const std::string text = answer_text(answer.json);
    const size_t at = text.find("\"resultCode\" : \"");
    // 16 is the length of the searched text up to and including the opening quote of the value;
    // the next four characters are the code.
    return "json " + (at == std::string::npos ? std::string() : text.substr(at + 16, 4));
}

// Fixture that puts the recording windows and both answer callbacks behind the service. The
// service's state is global, so SetUp resets it and TearDown takes the windows out again before
// they are destroyed.
class PayFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ProgramFolder::reset();
        server_.install_client_keys(ProgramFolder::dir(), "M0001", "server_pub.pem");
        write_config("mer_id=M0001\n");
        reset_library_state();
        g_loginResp = LoginReply{};
        // Drops the clock that the reuse test moves one day ahead, so that it does not reach a
        // later test in the same process.
        g_softposInterface.set_clock(nullptr);
        set_cashier_windows(&windows_);
        vemtora_response_callback(record_recorder);
        vemtora_responseJson_callback(json_recorder);
    }
    void TearDown() override {
        // A modeless dialog still open holds a reference to windows_, and its destructor writes to
        // windows_.calls. It has to end while the fixture's members are alive.
        g_softposInterface.end_channel_dialog();
        set_cashier_windows(nullptr);
    }
    // merchants is a whole mer_id line with its line break, or "" for a configuration without a
    // merchant.
    void write_config(const std::string& merchants) {
        ProgramFolder::write("vemtora_config.ini", merchants + "public_key=server_pub.pem\n");
        ProgramFolder::write("serviceconfig.ini", "product_id=P01\nversion_id=1\ndevice_type=02\n"
                                                  "sign_type=YES\nserver_url=" +
                                                      server_.https_url() + "\nca_file=" +
                                                      server_.ca_file() + "\n");
    }
    // The answers the host received, in order of arrival, in the short form of result_code.
    std::vector<std::string> answers() const {
        std::vector<std::string> out;
        for (const HostAnswer& a : g_hostAnswers) {
            out.push_back(result_code(a));
        }
        return out;
    }
    std::vector<std::string> box_titles() const {
        std::vector<std::string> out;
        for (const auto& box : boxes_.boxes()) {
            out.push_back(gbk_to_utf8(box.first));
        }
        return out;
    }

    FakeGateway server_;
    MessageBoxRecorder boxes_;
    RecordingWindows windows_;
};

TEST_F(PayFlowTest, ConfigurationChecksShowTheirBoxWithoutASignIn) {
    struct Row {
        const char* name;
        const char* merchants; // the mer_id line of the configuration
        const char* mer_id;    // of the request
        bool key_file;
        const char* text;
    } rows[] = {
        {"no merchant configured", "", "M0001", true, "配置文件中未定义商户号，请联系管理员"},
        {"merchant not configured", "mer_id=M0001\n", "M0003", true, "商户号不正确，请联系管理员"},
        {"key file missing", "mer_id=M0001\n", "M0001", false,
         "该商户号缺少私钥文件，请联系管理员"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        write_config(row.merchants);
        if (!row.key_file) {
            // Nothing in this loop puts the key file back, so the row without it has to stay the
            // last one.
            std::remove(ProgramFolder::path("M0001_pri.pem").c_str());
        }
        boxes_.clear();
        g_hostAnswers.clear();
        // an earlier payment's amount and offers never reach this answer
        g_hostPayResp.ordAmt = "999";
        g_hostPayResp.invoiceAmt = "50";
        // The other tests here get 1 as well, also for a reused sign-in, so the refusal shows only
        // in the box, the untouched windows and the code 9999.
        EXPECT_EQ(1, vemtora_request(request(row.mer_id)));
        ASSERT_EQ(1u, boxes_.boxes().size());
        EXPECT_EQ("配置错误", gbk_to_utf8(boxes_.boxes()[0].first));
        EXPECT_EQ(row.text, gbk_to_utf8(boxes_.boxes()[0].second));
        EXPECT_TRUE(windows_.calls.empty());
        EXPECT_TRUE(server_.requests("/user_login").empty());
        EXPECT_EQ("9999", g_hostPayResp.resultCode.str());
        EXPECT_EQ("", g_hostPayResp.ordAmt.str());
        EXPECT_EQ("", g_hostPayResp.invoiceAmt.str());
    }
}

TEST_F(PayFlowTest, AnEmptyMerchantIdStandsForTheFirstConfiguredOne) {
    write_config("mer_id=M0001\n");
    EXPECT_EQ(1, vemtora_request(request("")));
    // The id filled in has to reach three places: the order, the later query request and the
    // sign-in message sent to the gateway.
    EXPECT_EQ("M0001", g_payOrder.merId);
    EXPECT_EQ("M0001", g_queryReq.mer_id);
    EXPECT_EQ("M0001", server_.last_request("/user_login").plain("merId"));
}

TEST_F(PayFlowTest, TheLayoutFollowsTheScreenWidthForBothDialogs) {
    // The two widths on either side of the limit: 1024 is the smallest that gets the large layout,
    // 1023 the largest that gets the small one.
    for (int width : {1024, 1023}) {
        SCOPED_TRACE(width);
        windows_.width = width;
        windows_.calls.clear();
        g_loginResp.invalid_time.clear(); // no reuse: sign in again
        vemtora_request(request());
        const char* size = width >= 1024 ? "large" : "small";
        // The order matters as well: the wait for the sign-in comes first, and the channel dialog
        // opens only after it.
        EXPECT_EQ((std::vector<std::string>{std::string("wait ") + size,
                                            std::string("channel ") + size}),
                  windows_.calls);
        EXPECT_FALSE(g_softposInterface.sign_in_thread.joinable()); // joined after its wait
    }
    EXPECT_NE(std::string::npos, ProgramFolder::log_text().find("Debug after channelDlg.DoModal"));
}

TEST_F(PayFlowTest, EveryFailedSignInEndsInItsBoxAlsoAfterAGoodOne) {
    vemtora_request(request()); // a good sign-in first
    ASSERT_EQ("0000", g_loginResp.result_code);
    // Three ways to fail: a reply with a refusing code, a reply that is not JSON, and one signed
    // wrongly. The good sign-in above leaves "0000" behind, which must not pass for the result of
    // any of them.
    struct Row {
        const char* name;
        Reply reply;
    } rows[] = {
        {"refused", Reply::result("1001", "商户未开通")},
        {"no reply at all", Reply::raw("busy")},
        {"reply failing its check", Reply().sign(fakegw::SignMode::kWrong)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        g_loginResp.invalid_time.clear(); // no reuse: sign in again
        server_.push_reply("/user_login", row.reply);
        windows_.calls.clear();
        boxes_.clear();
        g_hostAnswers.clear();
        EXPECT_EQ(1, vemtora_request(request()));
        // No "channel large" follows, so the cashier dialog never opened. The wait is large
        // because the recorded width is 1280 by default.
        EXPECT_EQ((std::vector<std::string>{"wait large"}), windows_.calls);
        EXPECT_EQ((std::vector<std::string>{"签到失败"}), box_titles());
        ASSERT_FALSE(boxes_.boxes().empty());
        EXPECT_EQ("网络异常，请检测门店网络，\n请稍后重启", gbk_to_utf8(boxes_.boxes()[0].second));
        // The flow leaves the done flag at 0 again, so the next sign-in wait does not end on an
        // old 1.
        EXPECT_EQ(0, g_loginDone.load());
    }
}

TEST_F(PayFlowTest, AReusedSignInOpensTheModelessDialogAndASecondEndsTheFirst) {
    vemtora_request(request()); // signs in; the server's validity is tomorrow
    windows_.calls.clear();
    g_hostAnswers.clear();
    EXPECT_EQ(1, vemtora_request(request()));
    EXPECT_EQ((std::vector<std::string>{"modeless opened"}), windows_.calls);
    EXPECT_TRUE(g_hostAnswers.empty()); // its answer comes later
    // Still the one sign-in of the first request: the second request sent none.
    EXPECT_EQ(1u, server_.requests("/user_login").size());
    EXPECT_EQ(1, vemtora_request(request()));
    // The third request ends the open dialog before it opens its own, so two dialogs are never
    // open together.
    EXPECT_EQ((std::vector<std::string>{"modeless opened", "modeless ended", "modeless opened"}),
              windows_.calls);
    // Both come from the dialog that was ended: its destructor delivers the answers, once to the
    // record callback and once to the JSON callback. The dialog opened last has not answered yet.
    EXPECT_EQ((std::vector<std::string>{"record 9999", "json 9999"}), answers());
    // on the day after, the validity of tomorrow's date is no longer reused
    g_softposInterface.set_clock([] { return std::time(nullptr) + 24 * 60 * 60; });
    windows_.calls.clear();
    vemtora_request(request());
    // The dialog left open by the third request goes first; then "wait large" shows a new sign-in
    // in place of the reuse.
    EXPECT_EQ("modeless ended", windows_.calls.at(0));
    EXPECT_EQ("wait large", windows_.calls.at(1));
}

TEST_F(PayFlowTest, EntriesFromACallbackOrAnotherThreadAreRefused) {
    // Starts at -1, a value the refused call does not return, so a 1 later proves that the nested
    // call took place.
    int inner = -1;
    // Runs inside run_channel_dialog, while the outer vemtora_request is still at work. The nested
    // request names M0003, so an overwritten order would show in g_payOrder.merId.
    windows_.on_channel = [&inner] {
        CallbackScope in_callback; // as if the host's callback called in
        inner = vemtora_request(request("M0003"));
    };
    EXPECT_EQ(1, vemtora_request(request()));
    EXPECT_EQ(1, inner);
    EXPECT_EQ("M0001", g_payOrder.merId); // the running order was not overwritten
    windows_.on_channel = [&inner] {
        std::thread other([&inner] { inner = vemtora_request(request("M0003")); });
        // Joined before the dialog returns, so the foreign call falls entirely within the running
        // request.
        other.join();
    };
    inner = -1;
    // Without this the sign-in would be reused and the modeless dialog opened, which does not call
    // on_channel, and inner would stay -1.
    g_loginResp.invalid_time.clear();
    EXPECT_EQ(1, vemtora_request(request()));
    EXPECT_EQ(1, inner);
    EXPECT_EQ("M0001", g_payOrder.merId);
    const std::string log = ProgramFolder::log_text();
    EXPECT_NE(std::string::npos, log.find("vemtora_request called from inside an answer callback"));
    EXPECT_NE(std::string::npos, log.find("vemtora_request called from another thread"));
}

} // namespace
