// The assistant's windows against the assistant service double, under Xvfb: the log-in
// dialog on both pages, the message dialog, and the start-up up to the main dialog.
#include <gtest/gtest.h>

#include <wx/defs.h>

#include "assistant/assistant.h"
#include "gateway/gateway.h"
#include "platform/platform.h"
#include "tests/assistant/assistant_support.h"
#include "tests/fakes/assistant/fake_assistant.h"
#include "tests/service/program_run.h"
#include "tests/ui/rig/ui_rig.h"

namespace {

using assist_test::gbk;
using fakeassist::Answer;

constexpr int kLogin = CDlgQRCodeLogin::kTemplateId;
constexpr int kMessage = CDlgAssistMessage::kTemplateId;
constexpr int kPoll = CDlgQRCodeLogin::kPollTimer;

// The members of a successful log-in reply. M0001 is one of the merchants in the default
// Installation, so this reply is accepted as long as its key file exists.
const std::map<std::string, std::string> kMerchant{
    {"merId", "M0001"},    {"merDepId", "D01"},       {"merName", "康民药房"},
    {"depName", "城东店"}, {"mobile", "13800000000"}, {"name", "李四"},
};

// Fixture for dialogs that run modally. A test registers handlers on a Script by template id, then
// opens the dialog; the handler acts on it while DoModal blocks, and has to close it so that
// DoModal returns.
class AssistantUiTest : public ui_rig::UiTest {
protected:
    // Can be called once per table row: each call replaces the service double, whose request
    // counts start again at zero, and rewrites the configuration to point at the new one. The
    // files must be in place before fresh_session reads them.
    void start(const assist_test::Installation& installation = {}, bool key_file = true) {
        add_assistant_resources();
        service_ = std::make_unique<fakeassist::FakeAssistant>();
        assist_test::install(*service_, installation);
        if (key_file) {
            ASSERT_FALSE(assist_test::install_key_file("M0001").empty());
        } else {
            // An earlier row may have left the key file in the folder, so its absence has to be
            // made, not assumed.
            platform::remove_file(exe_path("M0001_pri.pem"));
        }
        assist_test::fresh_session();
        // Comes after fresh_session, which sets the suffix the log name is built from; lines
        // written while loading are dropped too, so log_text() starts empty for the test.
        assist_test::clear_log();
    }
    // The cast is unchecked and holds only for a dialog that was matched by kLogin.
    static CDlgQRCodeLogin& login_of(ui_rig::Dialog& dialog) {
        return static_cast<CDlgQRCodeLogin&>(dialog.get());
    }
    size_t count(const std::string& operation) const {
        return service_->requests(operation).size();
    }
    // The message's texts, then a screenshot, then OK.
    static void expect_message(ui_rig::Dialog& message, const char* title, const CString& text,
                               const std::string& shot) {
        EXPECT_EQ(message.text(CDlgAssistMessage::kTitleId), ui_rig::gbk(title));
        EXPECT_EQ(message.text(CDlgAssistMessage::kTextId), text);
        message.screenshot(shot);
        message.click(IDOK);
    }

    std::unique_ptr<fakeassist::FakeAssistant> service_;
};

// The QR picture as the screen shows it: the top-left finder square is dark, the quiet zone
// around it white.
void expect_qr_drawn(ui_rig::Dialog& dialog) {
    wxRect frame = dialog.rect(CDlgQRCodeLogin::kQrFrame);
    // 29 modules of the 116-pixel picture stretched over the frame: module 3 of the finder
    // is its dark core, module -1 the quiet zone
    auto at = [&](double module) {
        return static_cast<int>((module + 2.5) * 4 * frame.width / 116.0);
    };
    wxColour core = dialog.pixel(frame.x + at(3), frame.y + at(3));
    wxColour quiet = dialog.pixel(frame.x + at(-1.5), frame.y + at(-1.5));
    // The three channels add up to at most 765. The limits 100 and 600 leave room for the shades
    // that JPEG compression and stretching bring in, while a blank frame still fails the dark
    // check.
    EXPECT_LT(core.Red() + core.Green() + core.Blue(), 100);
    EXPECT_GT(quiet.Red() + quiet.Green() + quiet.Blue(), 600);
}

TEST_F(AssistantUiTest, AQrLogInOfAConfiguredMerchantWithItsKeyFileEndsWithOk) {
    RUN_IN_OWN_FOLDER();
    start();
    // One state is used up per poll: "0" and "3" keep the dialog waiting, "1" carries the merchant
    // and completes the log-in.
    service_->push_login_states({"0", "3", "1"}, kMerchant);
    ui_rig::Script script(20000);
    script.on(kLogin, [&](ui_rig::Dialog& dialog) {
        CDlgQRCodeLogin& login = login_of(dialog);
        // Each tab has a selected and an unselected picture; on the QR page the selected QR tab
        // and the unselected account tab show, and the account fields and the OK key are hidden.
        EXPECT_TRUE(dialog.visible(CDlgQRCodeLogin::kQrTabSelected));
        EXPECT_TRUE(dialog.visible(CDlgQRCodeLogin::kAccountTab));
        EXPECT_FALSE(dialog.visible(CDlgQRCodeLogin::kQrTab));
        EXPECT_FALSE(dialog.visible(CDlgQRCodeLogin::kQrPlaceholder));
        EXPECT_FALSE(dialog.visible(CDlgQRCodeLogin::kAccountEdit));
        EXPECT_FALSE(dialog.visible(IDOK));
        EXPECT_TRUE(login.picture().loaded());
        EXPECT_EQ(assist_test::qr_files().size(), 1u);
        // The downloaded file must match the double's picture byte for byte, which shows that it
        // was stored without conversion.
        EXPECT_EQ(assist_test::read_file(login.qr_file()),
                  fakeassist::FakeAssistant::qr_picture("QR1.jpg"));
        expect_qr_drawn(dialog);
        dialog.screenshot("qr page");
        ASSERT_TRUE(dialog.timer_running(kPoll));
        EXPECT_TRUE(dialog.tick(kPoll)); // "0": not yet
        EXPECT_TRUE(dialog.tick(kPoll)); // anything else: not yet either
        EXPECT_TRUE(dialog.timer_running(kPoll));
        // This tick ends the dialog with IDOK, so its result is not checked and the dialog is not
        // touched again.
        dialog.tick(kPoll); // "1"
    });
    CDlgQRCodeLogin login;
    EXPECT_EQ(login.DoModal(), IDOK);
    EXPECT_EQ(login.login_page(), CDlgQRCodeLogin::kQrPage);
    std::vector<fakeassist::AssistRequest> polls = service_->requests("getLoginInfo4spos");
    ASSERT_EQ(polls.size(), 3u);
    for (const auto& poll : polls) {
        // The polls ask about the code of the picture on screen, QR1, and each one is signed.
        EXPECT_EQ(poll.member("code"), "QR1");
        EXPECT_TRUE(poll.verified) << poll.verify_error;
    }
    AssistantSession& session = AssistantSession::instance();
    // The key path is built from the merchant in the reply, not from the first configured one
    // alone.
    EXPECT_EQ(session.config.private_key_path, exe_path("M0001_pri.pem"));
    EXPECT_EQ(session.login_info_resp.mer_name, gbk("康民药房"));
    // The picture file lives only as long as the dialog.
    EXPECT_TRUE(assist_test::qr_files().empty());
}

// One way for a poll to be refused: the reply, whether the merchant's key file exists, and the
// title and text of the message that must follow.
struct StopRow {
    const char* name;
    Answer answer;
    bool key_file;
    const char* title;
    const char* text;
};

// Each refusal shows its message with the poll stopped, and the poll never runs while the
// message is open; a refresh then fetches a new code and polls again.
TEST_F(AssistantUiTest, ARefusedQrLogInShowsItsMessageAndStopsThePoll) {
    RUN_IN_OWN_FOLDER();
    std::map<std::string, std::string> other = kMerchant;
    // M0003 is in no configured list, so a log-in that the service itself confirmed is still
    // turned down.
    other["merId"] = "M0003";
    Answer stranger;
    stranger.set("loginStat", "1");
    for (const auto& member : other) {
        stranger.set(member.first, member.second);
    }
    Answer configured;
    configured.set("loginStat", "1");
    for (const auto& member : kMerchant) {
        configured.set(member.first, member.second);
    }
    // The rows differ in who refuses: the merchant check, the service through loginStat "2" or an
    // error result, or the missing key file. For a service error the message is the service's own
    // text, a line break and the hint to refresh.
    const StopRow rows[] = {
        {"merchant not configured", stranger, true, "登录失败", "登录商户不匹配，请重新登录！"},
        {"a reply without merId matches no empty mer_id", Answer().set("loginStat", "1"), true,
         "登录失败", "登录商户不匹配，请重新登录！"},
        {"expired", Answer().set("loginStat", "2"), true, "登录失败",
         "二维码已过期, 请重新手动刷新"},
        {"service error", Answer::result("9999", "二维码服务繁忙"), true, "登录失败",
         "二维码服务繁忙\n请重新手动刷新"},
        {"key file missing", configured, false, "用户错误", "该商户号缺少私钥文件，请联系管理员"},
    };
    for (const StopRow& row : rows) {
        SCOPED_TRACE(row.name);
        // mer_id ends in a comma and holds an empty id in the middle: neither is a merchant
        start({"M0001,,M0002,", "0", "", true}, row.key_file);
        service_->push("getLoginInfo4spos", {row.answer});
        // Set by the log-in handler and read by the message handler, which runs nested inside the
        // tick below and needs the dialog underneath.
        CDlgQRCodeLogin* open = nullptr;
        ui_rig::Script script(20000);
        script.on(kLogin, [&](ui_rig::Dialog& dialog) {
            open = &login_of(dialog);
            dialog.tick(kPoll); // returns once the message was closed
            EXPECT_FALSE(dialog.timer_running(kPoll));
            EXPECT_EQ(count("getLoginInfo4spos"), 1u);
            dialog.click(CDlgQRCodeLogin::kRefresh);
            // One code was fetched when the dialog opened and one by this click.
            EXPECT_EQ(count("getBarcodeUrl4spos"), 2u);
            EXPECT_TRUE(dialog.timer_running(kPoll));
            EXPECT_FALSE(dialog.visible(CDlgQRCodeLogin::kQrPlaceholder));
            EXPECT_EQ(assist_test::qr_files().size(), 1u);
            dialog.press(WXK_ESCAPE);
        });
        script.on(kMessage, [&](ui_rig::Dialog& message) {
            ASSERT_NE(open, nullptr);
            // A second wrapper around the same log-in dialog, which is still open behind the
            // message.
            ui_rig::Dialog login(*open);
            EXPECT_FALSE(login.timer_running(kPoll));
            EXPECT_FALSE(login.tick(kPoll));
            // The condition never becomes true, so events are pumped for the whole time; a timer
            // that was still running would get its chance to poll and raise the count.
            ui_rig::pump_until([] { return false; }, 300);
            EXPECT_EQ(count("getLoginInfo4spos"), 1u);
            expect_message(message, row.title, ui_rig::gbk(row.text), row.name);
        });
        CDlgQRCodeLogin login;
        // The refusal does not close the log-in; it stays usable until Escape cancels it.
        EXPECT_EQ(login.DoModal(), IDCANCEL);
        EXPECT_TRUE(assist_test::qr_files().empty());
        // none of the refusals is logged
        EXPECT_EQ(assist_test::log_text().find("ASSIST_LOG_ERROR"), std::string::npos);
    }
}

struct PictureRow {
    const char* name;
    const char* barcode_url; // "{base}" is the double's address; null: no barcodeUrl
    const char* qr_target;   // what the double was asked for, null for nothing
    bool arrived;            // a picture arrived: its file is there
    bool drawn;              // and it decoded: drawn, and the poll runs
    bool logged;             // "Fail to download QRCode image"
    bool decode_logged;      // "Fail to decode QRCode image": no poll for a code nobody scans
};

TEST_F(AssistantUiTest, TheQrPictureIsFetchedOverHttpOnlyCappedAndDrawnWhenItDecodes) {
    RUN_IN_OWN_FOLDER();
    const PictureRow rows[] = {
        {"escaped equals sign", "{base}/qr/QR9.jpg?size\\u003d4", "/qr/QR9.jpg?size=4", true, true,
         false, false},
        {"a JPEG picture", "{base}/qr/jpeg7.jpg", "/qr/jpeg7.jpg", true, true, false, false},
        {"a PNG picture", "{base}/qr/png7.jpg", "/qr/png7.jpg", true, true, false, false},
        {"not decodable", "{base}/qr/broken.jpg", "/qr/broken.jpg", true, false, false, true},
        {"status 404", "{base}/qr/missing.jpg", "/qr/missing.jpg", false, false, true, false},
        {"over the size cap", "{base}/qr/large.jpg", "/qr/large.jpg", false, false, true, false},
        {"a file URL", "file:///etc/hostname", nullptr, false, false, true, false},
        {"no address", nullptr, nullptr, false, false, false, false},
    };
    for (const PictureRow& row : rows) {
        SCOPED_TRACE(row.name);
        start();
        Answer answer;
        if (row.barcode_url) {
            answer.set("barcodeUrl", row.barcode_url);
        } else {
            answer.remove("barcodeUrl");
        }
        service_->push("getBarcodeUrl4spos", {answer});
        ui_rig::Script script(20000);
        script.on(kLogin, [&](ui_rig::Dialog& dialog) {
            CDlgQRCodeLogin& login = login_of(dialog);
            EXPECT_EQ(dialog.timer_running(kPoll), row.drawn);
            EXPECT_EQ(dialog.visible(CDlgQRCodeLogin::kQrPlaceholder), !row.drawn);
            EXPECT_EQ(login.picture().loaded(), row.drawn);
            EXPECT_EQ(platform::file_exists(login.qr_file()), row.arrived);
            if (row.drawn) {
                expect_qr_drawn(dialog);
            }
            dialog.screenshot(row.name);
            dialog.press(WXK_ESCAPE);
        });
        CDlgQRCodeLogin login;
        EXPECT_EQ(login.DoModal(), IDCANCEL);
        std::vector<fakeassist::AssistRequest> fetched = service_->qr_requests();
        ASSERT_EQ(fetched.size(), row.qr_target ? 1u : 0u);
        if (row.qr_target) {
            EXPECT_EQ(fetched[0].target, row.qr_target);
        }
        EXPECT_EQ(assist_test::log_text().find("ASSIST_LOG_ERROR Fail to download QRCode image") !=
                      std::string::npos,
                  row.logged)
            << assist_test::log_text();
        EXPECT_EQ(assist_test::log_text().find("ASSIST_LOG_ERROR Fail to decode QRCode image") !=
                      std::string::npos,
                  row.decode_logged)
            << assist_test::log_text();
        EXPECT_TRUE(assist_test::qr_files().empty());
    }
}

TEST_F(AssistantUiTest, EnterDoesNothingOnTheQrPageAndPageSwitchesKeepOneQrFile) {
    RUN_IN_OWN_FOLDER();
    start();
    ui_rig::Script script(20000);
    script.on(kLogin, [&](ui_rig::Dialog& dialog) {
        dialog.press(WXK_RETURN);
        ui_rig::settle();
        // Enter would normally trigger the default key; here the dialog must stay open and send no
        // account log-in.
        EXPECT_TRUE(dialog.get().HasWindow());
        EXPECT_EQ(count("loginByAcc"), 0u);
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            // Leaving the QR page stops the poll and returning starts it with a new code, so a
            // poll never runs behind the account page.
            dialog.click(CDlgQRCodeLogin::kAccountTab);
            EXPECT_FALSE(dialog.timer_running(kPoll));
            EXPECT_TRUE(dialog.visible(CDlgQRCodeLogin::kAccountEdit));
            EXPECT_EQ(dialog.get().focused_item(), CDlgQRCodeLogin::kAccountEdit);
            // Either no file or the last one may remain here; the limit is that files do not pile
            // up over the rounds.
            EXPECT_LE(assist_test::qr_files().size(), 1u);
            dialog.click(CDlgQRCodeLogin::kQrTab);
            EXPECT_TRUE(dialog.timer_running(kPoll));
            EXPECT_EQ(assist_test::qr_files().size(), 1u);
        }
        // One fetch at opening and one for each of the three returns to the QR page.
        EXPECT_EQ(count("getBarcodeUrl4spos"), 4u);
        dialog.press(WXK_ESCAPE);
    });
    CDlgQRCodeLogin login;
    EXPECT_EQ(login.DoModal(), IDCANCEL);
    EXPECT_TRUE(assist_test::qr_files().empty());
}

// One attempt on the account page. Where answers is empty, the input has to be refused before a
// request is sent, and title and text describe the message for a refused attempt.
struct AccountRow {
    const char* name;
    const char* mer_id;
    const char* account;
    const char* password;
    std::vector<Answer> answers;
    const char* title; // null: the log-in ends with OK
    const char* text;
};

TEST_F(AssistantUiTest, TheAccountPageTrimsTheAccountAndBuildsTheUserId) {
    RUN_IN_OWN_FOLDER();
    Answer accepted = Answer()
                          .set("resultCode", "0000")
                          .set("merId", "M0001")
                          .set("merDepId", "D01")
                          .set("merName", "康民药房")
                          .set("name", "王五");
    const AccountRow rows[] = {
        {"accepted", "M0001,M0002", "  cashier01  ", " pa ss ", {accepted}, nullptr, nullptr},
        {"empty account", "M0001", "   ", "pw", {}, "输入错误", "登录账户不能为空！"},
        {"empty password", "M0001", "cashier01", "", {}, "输入错误", "密码不能为空！"},
        {"refused",
         "M0001",
         "cashier01",
         "pw",
         {Answer::result("9999", "密码错误")},
         "登录失败",
         "密码错误"},
        {"another merchant",
         "M0001",
         "cashier01",
         "pw",
         {Answer().set("resultCode", "0000").set("merId", "M0009")},
         "登录失败",
         "登录商户不匹配，请重新登录！"},
        {"not JSON, the empty text",
         "M0001",
         "cashier01",
         "pw",
         {Answer::raw("oops")},
         "登录失败",
         ""},
    };
    for (const AccountRow& row : rows) {
        SCOPED_TRACE(row.name);
        start({row.mer_id, "1", "", true});
        if (!row.answers.empty()) {
            service_->push("loginByAcc", row.answers);
        }
        ui_rig::Script script(20000);
        script.on(kLogin, [&](ui_rig::Dialog& dialog) {
            EXPECT_TRUE(dialog.visible(CDlgQRCodeLogin::kAccountEdit));
            EXPECT_FALSE(dialog.visible(CDlgQRCodeLogin::kQrHint));
            EXPECT_EQ(dialog.get().focused_item(), CDlgQRCodeLogin::kAccountEdit);
            // Opening on the account page must not fetch a QR code that nobody will scan.
            EXPECT_EQ(count("getBarcodeUrl4spos"), 0u);
            // the keys ask for a cursor the assistant does not have: the standard arrow
            for (int key : {IDOK, IDCANCEL}) {
                ASSERT_NE(dialog.get().GetDlgItem(key), nullptr);
                EXPECT_FALSE(dialog.get().GetDlgItem(key)->GetCursor().IsOk());
            }
            dialog.set_text(CDlgQRCodeLogin::kAccountEdit, row.account);
            dialog.set_text(CDlgQRCodeLogin::kPasswordEdit, row.password);
            dialog.screenshot(std::string("account page ") + row.name);
            // Enter in the password field works like the OK key. For a refused row the call comes
            // back after the message has been closed, with the log-in still open.
            dialog.press(WXK_RETURN, CDlgQRCodeLogin::kPasswordEdit);
            // An accepted log-in has already ended the dialog, so only the refused rows may still
            // use it.
            if (row.title) {
                EXPECT_TRUE(dialog.get().HasWindow());
                dialog.press(WXK_ESCAPE);
            }
        });
        if (row.title) {
            // Registered only for rows that expect a message.
            script.on(kMessage, [&](ui_rig::Dialog& message) {
                expect_message(message, row.title, ui_rig::gbk(row.text), row.name);
            });
        }
        CDlgQRCodeLogin login;
        // The page has to be chosen before DoModal, which builds the dialog for it.
        login.set_login_page(CDlgQRCodeLogin::kAccountPage);
        EXPECT_EQ(login.DoModal(), row.title ? IDCANCEL : IDOK);
        EXPECT_EQ(login.login_page(), CDlgQRCodeLogin::kAccountPage);
        if (!row.title) {
            // at() throws when no request came, which the test framework reports as a failure
            // instead of reading past the end.
            fakeassist::AssistRequest request = service_->requests("loginByAcc").at(0);
            EXPECT_TRUE(request.verified) << request.verify_error;
            EXPECT_EQ(request.member("userId"), "M0001cashier01");
            EXPECT_EQ(request.member("pwd"), " pa ss ");
        }
        EXPECT_EQ(assist_test::qr_files().size(), 0u);
    }
}

TEST_F(AssistantUiTest, WithoutMerchantIdsTheAccountLogInAsksForThem) {
    RUN_IN_OWN_FOLDER();
    start({"M0001", "1", "", true});
    // Replaces the file that start() wrote, this time without mer_id. The session has already read
    // M0001 by then, so it must be loaded again to forget it.
    assist_test::write_file(exe_path("vemtora_config.ini"), "login_mode=1\n");
    assist_test::fresh_session();
    ui_rig::Script script(20000);
    script.on(kLogin, [&](ui_rig::Dialog& dialog) {
        dialog.set_text(CDlgQRCodeLogin::kAccountEdit, "cashier01");
        dialog.set_text(CDlgQRCodeLogin::kPasswordEdit, "pw");
        // The message opens and closes inside this click; Escape then reaches the log-in dialog.
        dialog.click(IDOK);
        dialog.press(WXK_ESCAPE);
    });
    script.on(kMessage, [&](ui_rig::Dialog& message) {
        expect_message(message, "输入错误", ui_rig::gbk("商户号不能为空！"), "no merchant ids");
    });
    CDlgQRCodeLogin login;
    login.set_login_page(CDlgQRCodeLogin::kAccountPage);
    EXPECT_EQ(login.DoModal(), IDCANCEL);
    // Without a merchant number no user id can be built, so the refusal has to come before any
    // request.
    EXPECT_EQ(count("loginByAcc"), 0u);
}

// A way to close the message and the texts it shows meanwhile. The last row passes empty texts,
// which must appear as empty and not leave the template's own wording in place.
struct CloseRow {
    const char* name;
    int key; // 0: the OK key is clicked
    const char* title;
    const char* text;
};

TEST_F(AssistantUiTest, TheMessageClosesByOkEnterAndEsc) {
    RUN_IN_OWN_FOLDER();
    // The message dialog needs just the resources, so no service or configuration is set up.
    add_assistant_resources();
    const CloseRow rows[] = {
        {"OK key", 0, "登录失败", "登录商户不匹配，请重新登录！"},
        {"Enter", WXK_RETURN, "输入错误", "密码不能为空！"},
        {"Esc", WXK_ESCAPE, "用户错误", "该商户号缺少私钥文件，请联系管理员"},
        {"empty texts replace the templates", WXK_ESCAPE, "", ""},
    };
    for (const CloseRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The checks sit in the handler, and if the message never opened they would be skipped
        // unnoticed; this flag turns that into a failure.
        bool shown = false;
        ui_rig::Script script;
        script.on(kMessage, [&](ui_rig::Dialog& message) {
            shown = true;
            EXPECT_EQ(message.text(CDlgAssistMessage::kTitleId), ui_rig::gbk(row.title));
            EXPECT_EQ(message.text(CDlgAssistMessage::kTextId), ui_rig::gbk(row.text));
            auto& dialog = static_cast<CDlgAssistMessage&>(message.get());
            EXPECT_EQ(dialog.ok_key().icon_count(), 2);
            EXPECT_FALSE(dialog.ok_key().has_cursor());
            // the white around the OK key, the rounded corner outside the window
            wxRect ok = message.rect(IDOK);
            EXPECT_EQ(message.pixel(ok.x + 1, ok.y + 1), *wxWHITE);
            message.screenshot(std::string("message ") + row.name);
            if (row.key == 0) {
                message.click(IDOK);
            } else {
                message.press(row.key);
            }
        });
        // Returns once the handler has closed the message.
        show_assist_message(ui_rig::gbk(row.title), ui_rig::gbk(row.text), nullptr);
        EXPECT_TRUE(shown);
    }
}

// The whole start-up: banner, configuration, log-in, the main dialog of the screen's width,
// closing banner; and a cancelled log-in that ends it without the closing lines.
TEST_F(AssistantUiTest, StartUpShowsTheMainDialogOfTheScreenWidthAfterTheLogIn) {
    RUN_IN_OWN_FOLDER();
    start({"M0001", "1", "", true});
    service_->push("loginByAcc", {Answer()
                                      .set("resultCode", "0000")
                                      .set("merId", "M0001")
                                      .set("merDepId", "D01")
                                      .set("merName", "康民药房")
                                      .set("name", "王五")});
    // Follows the same limit as the start-up: from 1024 pixels on the large dialog opens, below it
    // the small one. The two templates number their text items differently, hence the paired ids
    // further down.
    const bool large = platform::ui::screen_width() >= 1024;
    const int main_id = large ? CDlgAssistMain::kTemplateId : CDlgAssistMainSmall::kTemplateId;
    ui_rig::Script script(20000);
    script.on(kLogin, [&](ui_rig::Dialog& dialog) {
        EXPECT_TRUE(dialog.visible(CDlgQRCodeLogin::kAccountEdit));
        dialog.set_text(CDlgQRCodeLogin::kAccountEdit, "cashier01");
        dialog.set_text(CDlgQRCodeLogin::kPasswordEdit, "pw");
        dialog.click(IDOK);
    });
    script.on(main_id, [&](ui_rig::Dialog& main_dialog) {
        EXPECT_EQ(main_dialog.get().GetWindowText(), ui_rig::gbk("Qarnet|Dravel收银助手"));
        // The version comes from softpos_version_id=2.3.1 in the configuration that install()
        // wrote.
        EXPECT_EQ(main_dialog.text(large ? 1093 : 1113), "(v2.3.1)");
        EXPECT_EQ(main_dialog.text(large ? 1067 : 1114), ui_rig::gbk("王五"));
        // Shop name and department number of the log-in reply put together: merName, then merDepId
        // in brackets.
        EXPECT_EQ(main_dialog.text(large ? 1068 : 1115), ui_rig::gbk("康民药房(D01)"));
        main_dialog.press(WXK_RETURN); // Enter does nothing
        ui_rig::settle();
        EXPECT_TRUE(main_dialog.get().HasWindow());
        main_dialog.screenshot("main dialog");
        main_dialog.press(WXK_ESCAPE);
    });
    CAssistantApp app;
    // The whole run, log-in and main dialog included, takes place inside InitInstance, which
    // returns false even after a normal end.
    EXPECT_FALSE(app.InitInstance());
    std::string log = assist_test::log_text();
    const std::string closing =
        "ASSIST_LOG_INFO " + gbk("&&&&&&&&&&&&&&& 退出助手程序 &&&&&&&&&&&&&&& ") + "\r\n";
    // The complete lines are compared, including level, trailing blanks and line end, as GBK
    // bytes.
    size_t start_line = log.find("ASSIST_LOG_INFO " +
                                 gbk("############### 启动助手程序 ###################") + "\r\n");
    size_t end_line = log.find(closing);
    ASSERT_NE(start_line, std::string::npos) << log;
    ASSERT_NE(end_line, std::string::npos) << log;
    EXPECT_LT(start_line, end_line);
    // then two lines of an empty level and message
    std::string tail = log.substr(end_line + closing.size());
    EXPECT_EQ(std::count(tail.begin(), tail.end(), '\n'), 2) << tail;
    EXPECT_NE(tail.find(":   \r\n"), std::string::npos) << tail;
    // "_assist.log" has 11 characters, so finding it at size minus 11 means that the name ends in
    // it.
    EXPECT_EQ(log_file_name().find("_assist.log"), log_file_name().size() - 11);
}

TEST_F(AssistantUiTest, ACancelledLogInEndsTheProgramWithoutTheClosingLines) {
    RUN_IN_OWN_FOLDER();
    // The setting is compared as text: only the exact "1" opens the account page, while "01" and a
    // blank before the 1 lead to the QR page although they read as the same number.
    struct Row {
        const char* name;
        const char* login_mode;
        bool account_page;
        bool server_url;
    } rows[] = {
        {"1, account page", "1", true, true},
        {"0, QR page", "0", false, true},
        {"01, QR page", "01", false, true},
        {"blank and 1, QR page", " 1", false, true},
        {"server_url missing, logged, the log-in still shows", "1", true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        start({"M0001", row.login_mode, "", true, row.server_url});
        ui_rig::Script script(20000);
        script.on(kLogin, [&](ui_rig::Dialog& dialog) {
            EXPECT_EQ(dialog.visible(CDlgQRCodeLogin::kAccountEdit), row.account_page);
            // The QR page fetches its code on opening, the account page none, which confirms the
            // page by what it asked for as well as by what it shows.
            EXPECT_EQ(count("getBarcodeUrl4spos"), row.account_page ? 0u : 1u);
            dialog.press(WXK_ESCAPE);
        });
        CAssistantApp app;
        EXPECT_FALSE(app.InitInstance());
        std::string log = assist_test::log_text();
        EXPECT_NE(log.find(gbk("启动助手程序")), std::string::npos) << log;
        // The closing banner belongs to a run that got past the log-in, so a cancelled one has the
        // opening banner alone.
        EXPECT_EQ(log.find(gbk("退出助手程序")), std::string::npos) << log;
        // The configuration error must be logged exactly when server_url is left out, and even
        // then the log-in handler above has run.
        EXPECT_EQ(log.find("ASSIST_LOG_ERROR " + gbk("配置文件加载错误，请检查当前目录中的") +
                           "vemtora_config.ini") != std::string::npos,
                  !row.server_url)
            << log;
    }
}

} // namespace
