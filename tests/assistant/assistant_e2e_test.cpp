// One whole payment from the assistant: VemToraAssistant, the real VemtoraConsole and
// payment library, the gateway double and the assistant service double, on a private X
// server, the cashier played by xdotool: log in by account, type an amount, pay through the
// library's windows, see the paid state, print a receipt on a queue of a private CUPS
// scheduler (where none can run here, the print key says there is no printer).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <thread>

#include "tests/fakes/assistant/fake_assistant.h"
#include "tests/fakes/print_queue/private_cups.h"
#include "tests/main_job/cashier_desk.h"

namespace {

using desk::Step;
using desk::Window;

// Template ids of the windows in the run, and pixel points in them (templates at 2 pixels a
// dialog unit).
constexpr int kLogin = 1050;
constexpr int kMain = 102;
constexpr int kCash = 1123;
constexpr int kChannel = 9097;
constexpr int kPayDone = 7100;
constexpr int kPayment = 1101;
constexpr int kMessage = 1107;

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void append(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::app) << text;
}

// The big-endian number of four bytes at offset.
unsigned be32(const std::string& bytes, size_t offset) {
    unsigned value = 0;
    for (size_t i = 0; i < 4; ++i) {
        value = value << 8 | static_cast<unsigned char>(bytes[offset + i]);
    }
    return value;
}

TEST(AssistantEndToEnd, LogsInPaysThroughTheConsoleAndPrintsAReceipt) {
    const std::string no_cups = fakecups::PrivateCups::missing();
    const bool printing = no_cups.empty();
    if (!printing) {
        std::cerr << "no CUPS scheduler here (" << no_cups << "): the print key is tried "
                  << "without a printer\n";
    }
    std::unique_ptr<fakecups::PrivateCups> cups;
    std::unique_ptr<fakegw::FakeGateway> gateway;
    std::unique_ptr<fakeassist::FakeAssistant> service;
    std::unique_ptr<desk::CashierDesk> cash_desk;
    desk::Outcome outcome;
    std::vector<Step> steps = {
        {kLogin,
         [](const Window& w) {
             w.type("cashier01");
             w.key("Tab");
             w.type("pw");
             w.key("Return");
         }},
        {kMain, [](const Window& w) { w.click(166, 271); }}, // the pay key
        {kCash,
         [](const Window& w) {
             w.type("12.05");
             w.key("Return");
         }},
        {kChannel,
         [](const Window& w) {
             w.type(desk::kMatchingCode);
             w.key("Return");
         }},
        {kPayDone, [](const Window& w) { w.key("Return"); }},
        // the console has ended: the payment dialog shows the paid state; print
        {kPayment,
         [](const Window& w) {
             std::this_thread::sleep_for(std::chrono::milliseconds(1500));
             w.click(192, 303);
         }},
    };
    if (!printing) { // "没有默认打印机,或者没有安装打印机!"
        steps.push_back({kMessage, [](const Window& w) { w.key("Return"); }});
    }
    steps.push_back({kPayment, [](const Window& w) { w.click(333, 35); }}); // close
    steps.push_back({kMain, [](const Window& w) { w.key("Escape"); }});
    if (!printing) { // no printing system answers: CUPS has no default printer
        setenv("CUPS_SERVER", "/nonexistent/cups.sock", 1);
        unsetenv("PRINTER");
        unsetenv("LPDEST");
    }
    {
        cash_desk.reset();
        if (printing) { // a fresh scheduler: the jobs are this run's
            cups = std::make_unique<fakecups::PrivateCups>();
            std::string error;
            ASSERT_TRUE(cups->start({{"receipts"}}, error)) << error;
            cups->make_default("receipts"); // the assistant inherits the environment
        }
        gateway = std::make_unique<fakegw::FakeGateway>();
        gateway->set_gates(desk::test_gates());
        gateway->push_reply("/pay", fakegw::Reply().set("payResultCode", "00"));
        service = std::make_unique<fakeassist::FakeAssistant>();
        service->push("loginByAcc", {fakeassist::Answer()
                                         .set("resultCode", "0000")
                                         .set("merId", "M0001")
                                         .set("merDepId", "D01")
                                         .set("merName", "康民药房")
                                         .set("depName", "城东店")
                                         .set("name", "王五")});
        cash_desk = std::make_unique<desk::CashierDesk>(*gateway, 1024);
        cash_desk->set_merchants("mer_id=M0001\nlogin_mode=1\n");
        append(cash_desk->folder() + "/serviceconfig.ini",
               "ca_file=" + gateway->ca_file() + "\nsoftpos_version_id=2.3.1\nassistant_url=" +
                   service->url() +
                   "\nassistant_client_key=" + service->client_key() + "\n");
        outcome = cash_desk->run(VEMTORA_ASSISTANT_PROGRAM, {}, steps, 90000);
    }
    ASSERT_EQ("", outcome.wrong_window);
    EXPECT_TRUE(outcome.all_steps_ran) << outcome.diagnostics << "\n" << desk::utf8(outcome.log);
    EXPECT_EQ(outcome.exit_code, 0);
    const std::vector<int> windows = outcome.windows;
    auto index_of = [&](int id) {
        return std::find(windows.begin(), windows.end(), id) - windows.begin();
    };
    for (int id : {kLogin, kMain, kCash, kPayment, kChannel, kPayDone}) {
        EXPECT_LT(index_of(id), static_cast<long>(windows.size())) << id;
    }
    EXPECT_EQ(index_of(kMessage) < static_cast<long>(windows.size()), !printing);
    EXPECT_LT(index_of(kCash), index_of(kPayment));
    EXPECT_LT(index_of(kPayment), index_of(kChannel));

    // the service saw the log-in, the gateway the sign-in and the payment of 1205 fen
    std::vector<fakeassist::AssistRequest> logins = service->requests("loginByAcc");
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_TRUE(logins[0].verified) << logins[0].verify_error;
    std::vector<fakegw::RecordedRequest> pays = gateway->requests("/pay");
    ASSERT_EQ(pays.size(), 1u);
    EXPECT_TRUE(pays[0].verified) << pays[0].verify_error;
    EXPECT_EQ(pays[0].plain("ordAmt"), "1205");
    EXPECT_EQ(pays[0].plain("merId"), "M0001");
    const std::string order = pays[0].plain("merOrdId");
    EXPECT_EQ(order.size(), 20u);
    EXPECT_EQ(order[0], 'P');

    // the assistant's log: the console ended paid; the result file went with the dialog
    std::string log_dir = cash_desk->folder() + "/Log/";
    std::string assist_log;
    for (const auto& entry : std::filesystem::directory_iterator(log_dir)) {
        if (entry.path().filename().string().find("_assist.log") != std::string::npos) {
            assist_log = file_text(entry.path().string());
        }
    }
    // "VemtoraConsole.exe 交易正常退出" in GBK
    const std::string paid_line =
        "VemtoraConsole.exe \xBD\xBB\xD2\xD7\xD5\xFD\xB3\xA3\xCD\xCB\xB3\xF6";
    EXPECT_NE(assist_log.find(paid_line), std::string::npos)
        << desk::utf8(assist_log);
    EXPECT_FALSE(std::filesystem::exists(cash_desk->folder() + "/temp/payresp.txt"));

    // one receipt on the queue, whole: a PNG of the receipt's page from its signature to
    // its end chunk (the picture itself is checked by the in-process print test)
    if (printing) {
        ASSERT_TRUE(cups->wait_for_jobs(1, 20000)) << cups->log();
        std::vector<fakecups::Job> jobs = cups->jobs();
        ASSERT_EQ(jobs.size(), 1u);
        EXPECT_EQ(jobs[0].title, "printer");
        const std::string& png = jobs[0].document;
        ASSERT_GT(png.size(), 33u);
        EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
        EXPECT_EQ(png.substr(12, 4), "IHDR");
        EXPECT_EQ(be32(png, 16), 600u);
        EXPECT_EQ(be32(png, 20), 380u);
        EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND");
    }
}

} // namespace
