#pragma once
// What the cashier dialog tests share: a fixture that runs the test gateway server for the
// suite and points the process-wide client, the order and the order query at it, callbacks
// that record the host's answers, and readers of the answers and of the log.
//
// These tests run from a private program folder (program_folder_main.cpp), so the logos in
// "pic", the log and the payment result file are theirs alone.

#include <memory>
#include <string>
#include <vector>

#include "dialogs/dialogs.h"
#include "gateway/gateway.h"
#include "tests/fakes/gateway/fake_gateway.h"
#include "tests/ui/rig/ui_rig.h"

namespace cashier_test {

// A gateway of the sign-in reply.
GateInfo gate(const std::string& id, const std::string& show_type,
              const std::string& rule = std::string());

// The gateways most tests sign in with: two that take scanned codes by rule (18 digits from
// "13", 16 to 24 digits from "28"), the "78"/"79" member codes, a key and the cash gateway.
std::vector<GateInfo> standard_gates();

// Each answer the host received, in order: "record <resultCode> <payResultDesc>" or
// "json <resultCode>" (texts in UTF-8; "json" alone for an empty JSON text).
std::vector<std::string> answer_summary();
// The member names and values of the last JSON answer, as "name=value" (UTF-8).
std::vector<std::string> last_json_members();

// The library's log lines written since the fixture started, without time and level, that
// carry the level given ("Debug"), but the pay answer builder's own line.
std::vector<std::string> log_lines(const std::string& level);

// Writes a JPEG of one colour (0xRRGGBB) as pic/<gate_id>.jpg in the program folder.
void write_logo(const std::string& gate_id, int width, int height, unsigned rgb);

// The main cashier dialog's layout on the screen the test runs on, and a modal run of it.
const ChannelLayout& screen_layout();
int run_channel();

// The box is a "CDlgGeneralFailure" with this title and text.
void expect_message(ui_rig::Dialog& box, const char* title, const char* text);
// The next step: that box, closed with its key; user_error for the title "用户错误".
void box_says(ui_rig::Script& script, const char* title, const char* text);
void user_error(ui_rig::Script& script, const char* text);

// An SMS countdown just started by the get-code key: "59s" on the first tick with the key
// hidden, "0s" on the 60th, the key back, the label hidden and the timer stopped on the 61st.
void expect_countdown_runs_out(ui_rig::Dialog& d, int timer_id, int label_id, int get_code_id,
                               const char* screenshot);

class CashierTest : public ui_rig::UiTest {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    fakegw::FakeGateway& server() { return *server_; }
    // Points the client at a port where nothing listens: every request fails.
    void break_transport();

    static std::unique_ptr<fakegw::FakeGateway> server_;
};

} // namespace cashier_test
