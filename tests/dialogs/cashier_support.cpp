/*
 * Gives the cashier dialog tests a known starting state and turns what the dialogs leave behind
 * into plain strings. One gateway server lives for a whole suite, while SetUp resets it together
 * with the process-wide client, order, replies, gateway list and callbacks before a test runs. The
 * answer readers walk g_hostAnswers, and log_lines reads only what the log gained after SetUp
 * stored its length. The box helpers queue steps on a ui_rig::Script, which has to be filled
 * before run_channel, because the modal call returns only when the dialog has ended.
 */
#include "tests/dialogs/cashier_support.h"

#include <filesystem>
#include <fstream>
#include <json/json.h>
#include <sstream>
#include <wx/image.h>

#include "platform/codepage.h"
#include "service/service.h"
#include "tests/service/host_recorder.h"

namespace fs = std::filesystem;

namespace cashier_test {
namespace {

// Byte length of the log when the current test's SetUp ended; log_lines skips that much, so lines
// of earlier tests are not counted.
size_t g_logStart = 0;

std::string read_file(const std::string& path) {
    // Binary mode keeps the bytes as stored, so a length taken from this text is a valid offset
    // later. A missing file reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string log_text() {
    return read_file(log_dir() + "/" + log_file_name());
}

fakegw::Keys test_keys() {
    fakegw::Keys keys;
    keys.mac_key = "MacKey-cashier-1";
    keys.pin_key = "MTIzNDU2Nzg5MDEyMzQ1Njc4OTAxMjM0";
    keys.secret_key = "YWUdYKYrM6nfumzqwH7guUKhb6U8xuc7";
    keys.token = "TOKEN-cashier";
    return keys;
}

} // namespace

std::unique_ptr<fakegw::FakeGateway> CashierTest::server_;

GateInfo gate(const std::string& id, const std::string& show_type, const std::string& rule) {
    GateInfo g;
    g.gate_id = id;
    g.gate_name = gbk_text("网关") + id;
    g.gate_check_rule = rule;
    g.show_type = show_type;
    return g;
}

std::vector<GateInfo> standard_gates() {
    // List order decides the slots: 0011, 0012, 0078 and 0079 become logos 1 to 4, 0031 the first
    // key, and 0025 activates the cash key.
    return {
        gate("0011", "02", "13\\d{16}"),
        gate("0012", "02", "28\\d{14,22}"),
        gate("0078", "02", "78\\d+"),
        gate("0079", "02", "79\\d+"),
        gate("0031", "03"),
        gate("0025", "01"),
    };
}

std::vector<std::string> answer_summary() {
    std::vector<std::string> out;
    for (const HostAnswer& a : g_hostAnswers) {
        if (a.is_record) {
            out.push_back("record " + a.record[0] + " " + platform::gbk_to_utf8_text(a.record[8]));
            continue;
        }
        // An empty text is not parsed. It stays apart from a JSON object without resultCode, which
        // gives "json " with a trailing space.
        if (a.json.empty()) {
            out.push_back("json");
            continue;
        }
        Json::Value value;
        Json::Reader().parse(answer_text(a.json), value);
        out.push_back("json " + value["resultCode"].asString());
    }
    return out;
}

std::vector<std::string> last_json_members() {
    std::vector<std::string> out;
    // Searching backwards from the newest answer skips records that came after the last JSON.
    // Without a JSON answer the result is empty.
    for (auto it = g_hostAnswers.rbegin(); it != g_hostAnswers.rend(); ++it) {
        if (it->is_record) {
            continue;
        }
        Json::Value value;
        Json::Reader().parse(answer_text(it->json), value);
        for (const std::string& name : value.getMemberNames()) {
            out.push_back(name + "=" + value[name].asString());
        }
        break;
    }
    return out;
}

std::vector<std::string> log_lines(const std::string& level) {
    std::string text = log_text();
    std::vector<std::string> out;
    // A log that is now shorter than the stored start gives an empty stream, where substr would
    // throw.
    std::istringstream in(text.size() > g_logStart ? text.substr(g_logStart) : std::string());
    std::string line;
    // With level "Debug", a line ending in ":  Debug before CKEYBOARD" yields "before CKEYBOARD".
    std::string marker = ":  " + level + " ";
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        size_t at = line.find(marker);
        // the pay answer's builder logs its own line; the dialogs' lines are what is read here
        if (at != std::string::npos && line.find("g_vemtoraPayRespToJson") == std::string::npos) {
            out.push_back(line.substr(at + marker.size()));
        }
    }
    return out;
}

void write_logo(const std::string& gate_id, int width, int height, unsigned rgb) {
    fs::create_directories(exe_path("pic"));
    wxImage image(width, height);
    // 0xE02020 splits into red 224, green 32 and blue 32.
    image.SetRGB(wxRect(0, 0, width, height), (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    image.SetOption(wxIMAGE_OPTION_QUALITY, 100);
    // On failure ASSERT_TRUE leaves only this helper; the calling test goes on.
    ASSERT_TRUE(image.SaveFile(exe_path("pic") + "/" + gate_id + ".jpg", wxBITMAP_TYPE_JPEG));
}

void CashierTest::SetUpTestSuite() {
    server_ = std::make_unique<fakegw::FakeGateway>();
}

void CashierTest::TearDownTestSuite() {
    server_.reset();
}

void CashierTest::SetUp() {
    ui_rig::UiTest::SetUp();
    if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG)) {
        wxInitAllImageHandlers();
    }
    // The resets come before the assignments, so that they cannot wipe them. Server and client
    // both take their keys from test_keys, which keeps the two in step.
    reset_library_state();
    server_->reset();
    server_->clear_requests();
    server_->set_keys(test_keys());
    fakegw::Keys keys = test_keys();
    g_gatewayClient.token = keys.token;
    g_gatewayClient.mac_key = keys.mac_key;
    g_gatewayClient.pin_key = keys.pin_key;
    g_gatewayClient.secret_key = keys.secret_key;
    g_gatewayClient.config.version_id = "2.0.1";
    g_gatewayClient.config.softpos_version_id = "20";
    g_gatewayClient.config.sign_type = "YES";
    g_gatewayClient.config.server_url = server_->http_url();

    g_payMode = 1;
    g_responseCallback = record_recorder;
    g_responseJsonCallback = json_recorder;
    g_hostPayResp.resultCode = "9999";
    g_hostPayResp.resultDesc = gbk_text("操作失败");
    g_payOrder = PayOrder{};
    g_payOrder.merId = "M0001";
    g_payOrder.merDepId = "D01";
    g_payOrder.merTermId = "T01";
    g_payOrder.merOrdDate = "20261226";
    g_payOrder.merOrdId = "ORD0001";
    g_payOrder.ordAmt = "1250";
    g_payOrder.ordDetail = R"([{"itemName":"阿莫西林","quantity":"2","price":"625"}])";
    g_queryReq = QueryRequest{"20261226", "T01", "M0001", "D01", "ORD0001"};
    g_payResp = PayReply{};
    g_queryResp = QueryReply{};
    g_gateList = standard_gates();
    g_softposInterface.set_gateway(GateInfo{});
    g_softposInterface.set_acc_id(CString());
    g_softposInterface.pay_password.clear();
    // Logos left by an earlier test would fill slots that this one expects to be white.
    fs::remove_all(exe_path("pic"));
    // Taken last, so that lines logged during this setup are skipped too.
    g_logStart = log_text().size();
}

void CashierTest::TearDown() {
    reset_library_state();
    ui_rig::UiTest::TearDown();
}

void CashierTest::break_transport() {
    g_gatewayClient.config.server_url = "http://127.0.0.1:1";
}

const ChannelLayout& screen_layout() {
    return platform::ui::is_large_screen() ? kLargeChannelLayout : kSmallChannelLayout;
}

int run_channel() {
    if (platform::ui::is_large_screen()) {
        CDlgChannel dialog;
        return dialog.DoModal();
    }
    CDlgChannelSmall dialog;
    return dialog.DoModal();
}

void expect_message(ui_rig::Dialog& box, const char* title, const char* text) {
    ASSERT_EQ(box.id(), CDlgGeneralFailure::kTemplateId);
    EXPECT_EQ(box.text(CDlgGeneralFailure::kTitleId), ui_rig::gbk(title));
    EXPECT_EQ(box.text(CDlgGeneralFailure::kTextId), ui_rig::gbk(text));
}

void box_says(ui_rig::Script& script, const char* title, const char* text) {
    // The step runs later, so title and text must outlive this call, as string literals do.
    script.on(CDlgGeneralFailure::kTemplateId, [title, text](ui_rig::Dialog& box) {
        expect_message(box, title, text);
        box.click(IDOK);
    });
}

void user_error(ui_rig::Script& script, const char* text) {
    box_says(script, "用户错误", text);
}

void expect_countdown_runs_out(ui_rig::Dialog& d, int timer_id, int label_id, int get_code_id,
                               const char* screenshot) {
    EXPECT_FALSE(d.visible(get_code_id));
    EXPECT_TRUE(d.timer_running(timer_id));
    d.tick(timer_id);
    EXPECT_EQ(d.text(label_id), "59s");
    EXPECT_TRUE(d.visible(label_id));
    d.screenshot(screenshot);
    // The first tick showed "59s", so 59 more bring the label to "0s". The key is still hidden
    // then and returns only on the tick after.
    for (int tick = 2; tick <= 60; ++tick) {
        d.tick(timer_id);
    }
    EXPECT_EQ(d.text(label_id), "0s");
    EXPECT_FALSE(d.visible(get_code_id));
    d.tick(timer_id); // the 61st
    EXPECT_TRUE(d.visible(get_code_id));
    EXPECT_FALSE(d.visible(label_id));
    EXPECT_FALSE(d.timer_running(timer_id));
}

} // namespace cashier_test
