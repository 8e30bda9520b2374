// The sign-in worker's hand-over: user_login_func on a thread of its own, the done flag
// seen from the caller's thread, and only then the records it wrote.

#include <chrono>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "gateway/gateway_client.h"
#include "gateway/records/login.h"
#include "service/login_worker.h"
#include "tests/fakes/gateway/fake_gateway.h"
#include "tests/gateway/sign_in/program_folder.h"

using fakegw::FakeGateway;
using fakegw::Reply;
using test_support::MessageBoxRecorder;
using test_support::ProgramFolder;

namespace {

// Fixture for running the worker against the fake gateway. SetUp writes the client keys and both
// configuration files into the program folder, loads them into the global client and resets the
// global login records, which outlive a single test.
class LoginWorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ProgramFolder::reset();
        // 15000 ms for each of the two timeouts, below the 20 seconds that run_worker waits for
        // the flag.
        setenv("VEMTORA_HTTP_TIMEOUT_MS", "15000", 1);
        setenv("VEMTORA_DOWNLOAD_TIMEOUT_MS", "15000", 1);
        server_.install_client_keys(ProgramFolder::dir(), "M0001", "server_pub.pem");
        ProgramFolder::write("vemtora_config.ini", "mer_id=M0001\npublic_key=server_pub.pem\n");
        ProgramFolder::write("serviceconfig.ini", "product_id=P01\nversion_id=1\ndevice_type=02\n"
                                                  "sign_type=YES\nserver_url=" +
                                                      server_.https_url() + "\nca_file=" +
                                                      server_.ca_file() + "\n");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no worker starts on a
        // half-loaded configuration.
        ASSERT_EQ(g_gatewayClient.load_config("vemtora_config.ini", "serviceconfig.ini"), 1);
        ASSERT_TRUE(g_gatewayClient.check_merchant_key_file("M0001"));
        g_loginReq = LoginRequest{"M0001", "D01", "T01", "DEV01", "cfg"};
        g_loginResp = LoginReply();
        g_gateList.clear();
    }

    // Starts the worker as the run step does and waits on the flag as the wait dialog does.
    bool run_worker() {
        // Cleared before the thread starts: a 1 left by an earlier run would end the wait below at
        // once.
        g_loginDone.store(0);
        std::thread worker(user_login_func, nullptr);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        bool done = false;
        while (!done && std::chrono::steady_clock::now() < deadline) {
            // The acquire load makes what the worker wrote before a releasing store of 1 visible
            // to this thread, so the caller may read the records.
            done = g_loginDone.load(std::memory_order_acquire) == 1;
            if (!done) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        // Joined after a missed deadline too, since destroying a joinable std::thread ends the
        // process. The call can therefore last longer than 20 seconds.
        worker.join();
        return done;
    }

    FakeGateway server_;
    MessageBoxRecorder boxes_;
};

TEST_F(LoginWorkerTest, SignsInWithTheRequestRecordAndSetsTheFlag) {
    ASSERT_TRUE(run_worker());
    EXPECT_EQ(g_loginResp.result_code, "0000");
    const fakegw::RecordedRequest request = server_.last_request("/user_login");
    EXPECT_TRUE(request.verified);
    EXPECT_EQ(request.member("merId"), "M0001");
    EXPECT_EQ(request.member("merDepId"), "D01");
    EXPECT_EQ(request.member("merTermId"), "T01");
    EXPECT_EQ(request.member("deviceId"), "DEV01");
    EXPECT_EQ(g_gatewayClient.mac_key, request.issued_keys.mac_key);
    EXPECT_EQ(g_gatewayClient.pin_key, request.issued_keys.pin_key);
    EXPECT_EQ(g_gateList.size(), 3u);
    EXPECT_EQ(ProgramFolder::files_in("pic").size(), 4u);
    EXPECT_NE(ProgramFolder::log_text().find("Debug enter user_login_func"), std::string::npos);
}

// The flag comes also after a failed sign-in, which never reads as success.
TEST_F(LoginWorkerTest, FailedSignInSetsTheFlagToo) {
    // An ordinary sign-in goes first, so the empty code and gate list below must come from the
    // second run and not from SetUp.
    ASSERT_TRUE(run_worker());
    server_.push_reply("/user_login", Reply::raw("not json"));
    ASSERT_TRUE(run_worker());
    EXPECT_EQ(g_loginResp.result_code, "");
    EXPECT_TRUE(g_gateList.empty());
}

} // namespace
