// VemToraAssistant as a shop would run it: a program folder of its own, a screen of its own,
// the cashier's keys typed from outside.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "gateway/gateway.h"
#include "platform/platform.h"
#include "tests/assistant/assistant_support.h"
#include "tests/fakes/assistant/fake_assistant.h"
#include "tests/service/program_run.h"
#include "tests/ui/rig/ui_rig.h"

namespace {

using fakeassist::Answer;

// A copy of the program in a fresh folder, with the installation's files beside it.
struct ProgramFolder {
    // Declared before program and so destroyed after it; program is a path inside this folder.
    TempFolder folder;
    std::string program;
    // The pieces have to agree: mer_id=M0001 names the merchant, login_mode=1 opens the account
    // page, and the key file carries the same merchant's number in its name. The address and
    // client key are copied from the service here, so that service has to stay alive for as long
    // as the program runs.
    explicit ProgramFolder(const fakeassist::FakeAssistant& service) {
        program = folder.path() + "/VemToraAssistant";
        EXPECT_TRUE(platform::copy_file(VEMTORA_ASSISTANT_PROGRAM, program));
        assist_test::write_file(folder.path() + "/vemtora_config.ini",
                                "mer_id=M0001\nlogin_mode=1\n");
        assist_test::write_file(folder.path() + "/serviceconfig.ini",
                                "product_id=P01\nversion_id=1.0\nsoftpos_version_id=2.3.1\n"
                                "device_type=01\nsign_type=YES\nserver_url=http://127.0.0.1:9/\n"
                                "assistant_url=" +
                                    service.url() +
                                    "\nassistant_client_key=" + service.client_key());
        EXPECT_FALSE(assist_test::generate_key_file(folder.path() + "/M0001_pri.pem").empty());
    }
    std::string log() const {
        std::vector<std::string> files, folders;
        platform::list_dir(folder.path() + "/Log", files, folders);
        // Exactly one log file is expected. With none or several the result is empty, so a search
        // for a banner fails instead of reading an arbitrary file.
        return files.size() == 1 ? assist_test::read_file(folder.path() + "/Log/" + files[0])
                                 : std::string();
    }
};

// Owns the display a test runs on and drives it through xdotool. Windows are told apart by
// comparing the whole list of visible ids as text, so callers hand back the string next_window
// gave them, not a single id cut out of it.
class Screen {
public:
    // 1000 lies below the 1024 pixels at which the large main dialog begins, 1280 above.
    explicit Screen(bool small) : Screen(small ? 1000 : 1280, small ? 700 : 800) {}
    // A failed start is only recorded; the tests assert ok() before they launch the program.
    Screen(int width, int height) {
        ok_ = ui_rig::start_x_server(width, height, display_, error_);
    }
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }
    const std::string& display() const { return display_; }
    // The exit status is dropped: a search without a match just gives empty output, which
    // next_window reads as "not yet".
    std::string xdotool(const std::vector<std::string>& args) const {
        std::string output;
        ui_rig::run_program("/usr/bin/xdotool", args, {"DISPLAY=" + display_}, 5000, output);
        return output;
    }
    std::string visible_windows() const {
        // The pattern is a regular expression matching one character, so it finds windows whatever
        // their class name; xdotool prints one id per line.
        return xdotool({"search", "--onlyvisible", "--classname", "."});
    }
    // Waits for a window other than the previous one; its id, or "" after the time limit.
    std::string next_window(const std::string& previous) const {
        // 400 rounds with a 50 ms pause wait at least 20 seconds. An empty list is skipped, so the
        // gap between one window closing and the next opening is not taken for a new window.
        for (int i = 0; i < 400; ++i) {
            std::string windows = visible_windows();
            if (!windows.empty() && windows != previous) {
                return windows;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return std::string();
    }

    // Logs in through the log-in window as a cashier types; the main window, or "" if none
    // followed (or no log-in window came).
    std::string log_in(const std::string& user, const std::string& password) const {
        std::string login = next_window("");
        if (login.empty()) {
            return std::string();
        }
        // The first id of the list; without a newline find gives npos and substr keeps the whole
        // text.
        std::string id = login.substr(0, login.find('\n'));
        // The typed keys name no window and go to the one with the focus, so --sync waits until
        // the focus has really moved.
        xdotool({"windowfocus", "--sync", id});
        xdotool({"type", "--delay", "20", user});
        xdotool({"key", "Tab"});
        xdotool({"type", "--delay", "20", password});
        xdotool({"key", "Return"});
        return next_window(login);
    }

private:
    bool ok_ = false;
    std::string display_;
    std::string error_;
};

TEST(AssistantProgram, LogsInByAccountShowsTheMainDialogAndEndsOnEsc) {
    fakeassist::FakeAssistant service;
    service.push("loginByAcc",
                 {Answer().set("resultCode", "0000").set("merId", "M0001").set("name", "王五")});
    ProgramFolder installation(service);
    Screen screen(ui_rig::small_screen());
    ASSERT_TRUE(screen.ok()) << screen.error();
    std::string output;
    int status = -2;
    // run_program returns only when the program is done, so it gets its own thread while this one
    // plays the cashier. The thread writes status and output, which is why they are read only
    // after the join.
    std::thread run([&] {
        status = ui_rig::run_program(installation.program, {}, {"DISPLAY=" + screen.display()},
                                     60000, output);
    });
    // The blanks around the account are deliberate: the request must arrive with "M0001cashier01",
    // the merchant number and the trimmed account.
    std::string main_window = screen.log_in("  cashier01 ", "pw");
    EXPECT_FALSE(main_window.empty());
    // A key can be lost while the window is still settling, so Escape is sent up to five times.
    // Each attempt watches the window list for about 2 seconds (40 pauses of 50 ms) and the loop
    // ends once the list changes.
    for (int attempt = 0;
         attempt < 5 && !main_window.empty() && screen.visible_windows() == main_window;
         ++attempt) {
        std::string main_id = main_window.substr(0, main_window.find('\n'));
        screen.xdotool({"windowfocus", "--sync", main_id});
        screen.xdotool({"key", "Escape"});
        for (int i = 0; i < 40 && screen.visible_windows() == main_window; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    run.join();
    EXPECT_EQ(status, 0) << output;
    std::vector<fakeassist::AssistRequest> logins = service.requests("loginByAcc");
    // Fatal, because the lines below index the first request.
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_TRUE(logins[0].verified) << logins[0].verify_error;
    EXPECT_EQ(logins[0].member("userId"), "M0001cashier01");
    EXPECT_EQ(logins[0].member("pwd"), "pw");
    std::string log = installation.log();
    EXPECT_NE(log.find(assist_test::gbk("启动助手程序")), std::string::npos) << log;
    EXPECT_NE(log.find(assist_test::gbk("退出助手程序")), std::string::npos) << log;
    // An empty log would pass this too; the two banner checks above show that there was text to
    // search.
    EXPECT_EQ(log.find(service.client_key()), std::string::npos);
}

// A screen width and the main window it must lead to. At 2 pixels a unit, 1000x700 comes from a
// template of 500 by 350 units and 720x540 from one of 360 by 270.
struct WidthRow {
    int width;
    const char* size; // the main window's size in pixels: its template at 2 pixels a unit
};

// The screen's width chooses the main dialog: the large one from 1024 pixels on.
TEST(AssistantProgram, TheScreenWidthChoosesTheMainDialog) {
    // The two widths sit directly on either side of the limit, so a comparison that is off by one
    // fails a row.
    for (const WidthRow& row : {WidthRow{1024, "1000x700"}, WidthRow{1023, "720x540"}}) {
        SCOPED_TRACE(row.width);
        fakeassist::FakeAssistant service;
        service.push("loginByAcc", {Answer().set("resultCode", "0000").set("merId", "M0001")});
        ProgramFolder installation(service);
        Screen screen(row.width, 768);
        ASSERT_TRUE(screen.ok()) << screen.error();
        std::string output;
        int status = -2;
        std::thread run([&] {
            status = ui_rig::run_program(installation.program, {},
                                         {"DISPLAY=" + screen.display()}, 60000, output);
        });
        std::string main_window = screen.log_in("cashier01", "pw");
        ASSERT_FALSE(main_window.empty());
        std::string main_id = main_window.substr(0, main_window.find('\n'));
        std::string geometry = screen.xdotool({"getwindowgeometry", main_id});
        EXPECT_NE(geometry.find(std::string("Geometry: ") + row.size), std::string::npos)
            << geometry;
        for (int attempt = 0; attempt < 5 && screen.visible_windows() == main_window; ++attempt) {
            screen.xdotool({"windowfocus", "--sync", main_id});
            screen.xdotool({"key", "Escape"});
            for (int i = 0; i < 40 && screen.visible_windows() == main_window; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        run.join();
        EXPECT_EQ(status, 0) << output;
    }
}

TEST(AssistantProgram, WithoutADisplayItEndsWithALogLine) {
    fakeassist::FakeAssistant service;
    ProgramFolder installation(service);
    std::string output;
    // No answers are pushed to the service, since the program has to give up before any log-in;
    // exit status 1 and the log line tell this end from a normal one.
    int status = ui_rig::run_program(installation.program, {}, {"DISPLAY=:4711"}, 20000, output);
    EXPECT_EQ(status, 1) << output;
    EXPECT_NE(installation.log().find("ASSIST_LOG_ERROR the window framework did not start"),
              std::string::npos)
        << installation.log();
}

} // namespace
