// The assistant's working half under Xvfb: the main dialogs and their keys, the help and web
// dialogs against the assistant service double (the signed form checked there with the
// merchant's public key), the cash entry, and the payment dialog with a console stand-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <functional>
#include <set>
#include <dlfcn.h>
#include <cstdlib>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <wx/defs.h>
#include <wx/image.h>
#include <wx/mstream.h>

#include "assistant/assistant.h"
#include "gateway/gateway.h"
#include "platform/platform.h"
#include "resources/resources.h"
#include "tests/assistant/assistant_support.h"
#include "tests/assistant/recording_canvas.h"
#include "tests/fakes/assistant/fake_assistant.h"
#include "tests/fakes/gateway/crypto_util.h"
#include "tests/fakes/print_queue/private_cups.h"
#include "tests/service/program_run.h"
#include "tests/ui/rig/ui_rig.h"

namespace {

using assist_test::gbk;
using assist_test::RecordingCanvas;

// These are the template ids the scripts match on. The rig knows a dialog by its template alone,
// so a handler registered under one of them runs for whichever dialog with that template opens
// next.
constexpr int kMessage = CDlgAssistMessage::kTemplateId;
constexpr int kCash = CDlgAssistCashNew::kTemplateId;
constexpr int kWait = CDlgWaitPay::kTemplateId;

// The merchant's public key, from its key file.
std::string public_key_of(const std::string& key_file) {
    // The public half goes to a file beside the private key and is read back as PEM text. The path
    // is put between single quotes for the shell, and openssl's own messages are discarded. A
    // non-zero exit status gives an empty string, so a caller learns of a failure only from the
    // empty result.
    std::string pem = key_file + ".pub";
    std::string command = "openssl pkey -in '" + key_file + "' -pubout -out '" + pem + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) {
        return std::string();
    }
    return assist_test::read_file(pem);
}

class AssistantPayUiTest : public ui_rig::UiTest {
protected:
    // An installation for the double, merchant M0001's key file, an account log-in record.
    void start(const std::string& mer_id = "M0001") {
        add_assistant_resources();
        // A test that calls start() once per row gets a new double each time, so its recorded
        // requests begin at none again. The double has to exist before install(), which takes it
        // as an argument.
        service_ = std::make_unique<fakeassist::FakeAssistant>();
        assist_test::install(*service_, {"M0001", "1", "", true});
        key_file_ = assist_test::install_key_file("M0001");
        // An ASSERT macro returns only from the function it stands in and needs that function to
        // return void. A failure here leaves start(), not the test that called it.
        ASSERT_FALSE(key_file_.empty());
        service_->set_merchant_public_key(public_key_of(key_file_));
        assist_test::fresh_session();
        assist_test::clear_log();
        // The session is one object for the whole process, so it is reset by fresh_session() above
        // before it is filled. Filling it first would lose these values. The mer_id argument
        // changes only the two log-in records: the key file stays that of M0001.
        AssistantSession& session = AssistantSession::instance();
        session.config.private_key_path = key_file_;
        LoginByAccResp& account = session.login_by_acc_resp;
        account.result_code = "0000";
        account.mer_id = mer_id;
        account.mer_dep_id = "D01";
        account.mer_name = gbk("康民药房");
        account.dep_name = gbk("城东店");
        account.name = gbk("王五");
        // Both log-in records are filled, with different departments and users, so a test can tell
        // which one a dialog used. With log-in page 1 the labels show D01 from the account record,
        // with page 0 they show D02 and the mobile number from this one.
        LoginInfoResp& qr = session.login_info_resp;
        qr.mer_id = mer_id;
        qr.mer_dep_id = "D02";
        qr.mer_name = gbk("康民药房");
        qr.dep_name = gbk("城西店");
        qr.name = gbk("李四");
        qr.mobile = "13800000000";
    }
    // The console stand-in as the program folder's VemtoraConsole.
    static void install_console() {
        ASSERT_TRUE(platform::copy_file(VEMTORA_CONSOLE_STANDIN, exe_path("VemtoraConsole")));
        // The mode is set explicitly so that the copy can be executed whatever mode copy_file gave
        // it.
        chmod(exe_path("VemtoraConsole").c_str(), 0755);
    }
    // The stand-in's runs: pid and argument of each.
    struct Run {
        int pid;
        std::string argument;
    };
    static std::vector<Run> console_runs() {
        std::istringstream lines(assist_test::read_file(exe_path("standin_runs.txt")));
        std::vector<Run> runs;
        std::string pid;
        std::string argument;
        while (std::getline(lines, pid) && std::getline(lines, argument)) {
            runs.push_back({std::atoi(pid.c_str()), argument});
        }
        return runs;
    }
    // The count is the total since the double was built, not the number of new forms, so a test
    // that opens several pages must pass a running total. Events are pumped while waiting because
    // the page loads in this same process. The result is false when the time runs out.
    bool form_arrived(size_t count) {
        return ui_rig::pump_until(
            [&] { return service_->page_requests("queryFuncInfo").size() >= count; }, 30000);
    }

    // It is a member rather than a free function because it needs start(), form_arrived() and the
    // double. The two tests that call it differ only in the layout they pass.
    void run_function_keys(bool is_large);

    std::unique_ptr<fakeassist::FakeAssistant> service_;
    std::string key_file_;
};

// A row pairs a layout with a log-in page: 1 is the log-in by account, 0 the log-in by QR code.
// The label texts are UTF-8 here and are converted when compared with the dialog's GBK text.
struct LayoutRow {
    const char* name;
    bool large;
    int login_page;
    const char* user;
    const char* merchant;
};

// Both layouts with both log-in pages: the labels' forms, the version, the title; Enter
// does nothing and Esc ends the dialog.
TEST_F(AssistantPayUiTest, MainDialogsShowTheLogInInTheirLabelForms) {
    RUN_IN_OWN_FOLDER();
    const LayoutRow rows[] = {
        {"large, account", true, 1, "王五", "康民药房(D01)"},
        {"large, QR code", true, 0, "李四(13800000000)", "康民药房(D02)"},
        {"small, account", false, 1, "王五", "康民药房(D01)"},
        {"small, QR code", false, 0, "李四(13800000000)", "康民药房(D02)"},
    };
    for (const LayoutRow& row : rows) {
        SCOPED_TRACE(row.name);
        start();
        // Both layouts are built, but only the one the reference is bound to is ever run. The base
        // class reference lets the same checks serve both, with the control ids taken from the
        // dialog's own layout().
        CDlgAssistMain large;
        CDlgAssistMainSmall small;
        CDlgAssistMain& dialog = row.large ? large : static_cast<CDlgAssistMain&>(small);
        const CDlgAssistMain::Layout& layout = dialog.layout();
        // The script has to be set up before DoModal(), which returns only once the dialog has
        // ended. The handler runs inside that call, so the variables it captures by reference must
        // live until DoModal() returns.
        ui_rig::Script script(20000);
        script.on(dialog.template_id(), [&](ui_rig::Dialog& main_dialog) {
            EXPECT_EQ(main_dialog.text(layout.user_label), ui_rig::gbk(row.user));
            EXPECT_EQ(main_dialog.text(layout.merchant_label), ui_rig::gbk(row.merchant));
            EXPECT_EQ(main_dialog.text(layout.version_label), "(v2.3.1)");
            EXPECT_EQ(main_dialog.get().GetWindowText(), ui_rig::gbk("Qarnet|Dravel收银助手"));
            for (int key : {layout.pay_key, layout.order_query_key, layout.summary_query_key,
                            layout.invoice_key, layout.membership_key, layout.help_key}) {
                EXPECT_TRUE(main_dialog.visible(key)) << key;
            }
            // Enter is tried first and events are left to settle, so a dialog that wrongly ended
            // on it would be seen here. Esc comes last because nothing can be checked in the
            // dialog after it.
            main_dialog.press(WXK_RETURN);
            ui_rig::settle();
            EXPECT_TRUE(main_dialog.get().HasWindow());
            main_dialog.screenshot(row.name);
            main_dialog.press(WXK_ESCAPE);
        });
        // The log-in page is chosen before DoModal() because the labels are already compared when
        // the handler first sees the dialog.
        dialog.set_login_page(row.login_page);
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_EQ(dialog.mer_id, "M0001");
        // The merchant id is the same in both records, so only the department shows that the ids
        // came from the right one: D01 for page 1, D02 for page 0.
        EXPECT_EQ(dialog.mer_dep_id, row.login_page == 1 ? "D01" : "D02");
    }
}

// Each function key of a layout opens its web dialog, whose form reaches the double with a
// signature that verifies with the merchant's public key; Esc closes the large dialogs, the
// small ones close only by their close key; the help key shows the service's help page.
void AssistantPayUiTest::run_function_keys(bool is_large) {
    // One start() serves all five rounds, so the double keeps the forms of earlier rounds. The
    // waits inside the loop and the checks after it rely on that.
    start();
    const std::pair<int, const char*> codes[] = {{0, "1001"}, {1, "1002"}, {2, "1003"},
                                                 {3, "1004"}};
    const int web_id =
        is_large ? CDlgAssistWebFunc::kTemplateId : CDlgAssistWebFuncSmall::kTemplateId;
    const int help_id = is_large ? CDlgAssistHelp::kTemplateId : CDlgAssistHelpSmall::kTemplateId;
    // one main dialog per key: the rig tells dialogs apart by their templates only
    for (int round = 0; round < 5; ++round) {
        // Rounds 0 to 3 open the function pages and round 4 opens the help page. In the last round
        // codes is not read, as it has only four entries.
        const char* code = round < 4 ? codes[round].second : "help";
        SCOPED_TRACE(code);
        CDlgAssistMain large;
        CDlgAssistMainSmall small;
        CDlgAssistMain& dialog = is_large ? large : static_cast<CDlgAssistMain&>(small);
        const CDlgAssistMain::Layout& layout = dialog.layout();
        // The order must match codes: keys[2] is the invoice key and codes[2] its function code
        // 1003. Swapping two entries in one list alone would make the funcCode check after the
        // loop fail.
        const int keys[] = {layout.order_query_key, layout.summary_query_key, layout.invoice_key,
                            layout.membership_key, layout.help_key};
        ui_rig::Script script(40000);
        script.on(dialog.template_id(), [&](ui_rig::Dialog& main_dialog) {
            // The click returns only after the dialog it opened has ended, since that dialog is
            // modal. The Esc after it therefore reaches the main dialog and ends the round.
            main_dialog.click(keys[round]);
            main_dialog.press(WXK_ESCAPE);
        });
        script.on(round < 4 ? web_id : help_id, [&](ui_rig::Dialog& web) {
            if (round < 4) {
                // The cast holds only in the first four rounds, where the script waits for a web
                // dialog's template. The help dialog comes to this same handler and must not be
                // cast.
                auto& page = static_cast<CDlgAssistWebFunc&>(web.get());
                EXPECT_NE(page.page_text().find("document.forms[0].submit();"),
                          std::string::npos);
                // Forms of earlier rounds are still counted, so round 2 waits for three of them.
                // Waiting for one would succeed at once, before the page of this round had posted.
                EXPECT_TRUE(form_arrived(static_cast<size_t>(round) + 1));
            } else {
                EXPECT_TRUE(ui_rig::pump_until(
                    [&] { return !service_->page_requests("help").empty(); }, 30000));
            }
            web.screenshot(std::string(is_large ? "large " : "small ") + code);
            web.press(WXK_RETURN, CDlgAssistWebFunc::kCloseId); // Enter does nothing
            ui_rig::settle();
            // The probe tells whether the dialog has been told to end while the handler is still
            // running inside DoModal(). That lets the handler check a key's effect at once and go
            // on using the dialog.
            EXPECT_FALSE(platform::ui::DialogProbe::ending(web.get()));
            web.press(WXK_ESCAPE, CDlgAssistWebFunc::kCloseId); // ends only the large one
            ui_rig::settle();
            EXPECT_EQ(platform::ui::DialogProbe::ending(web.get()), is_large);
            // A small dialog is still open after Esc and has to be ended by its close key,
            // otherwise the DoModal() of the main dialog's key would not come back.
            if (!is_large) {
                web.click(CDlgAssistWebFunc::kCloseId);
                EXPECT_TRUE(platform::ui::DialogProbe::ending(web.get()));
            }
        });
        dialog.set_login_page(1);
        dialog.DoModal();
    }
    std::vector<fakeassist::AssistRequest> forms = service_->page_requests("queryFuncInfo");
    // The count is asserted, not just expected, because the loop below indexes codes with the same
    // i and codes has four entries.
    ASSERT_EQ(forms.size(), 4u);
    for (size_t i = 0; i < forms.size(); ++i) {
        SCOPED_TRACE(codes[i].second);
        EXPECT_TRUE(forms[i].verified) << forms[i].verify_error;
        EXPECT_EQ(forms[i].member("funcCode"), codes[i].second);
        EXPECT_EQ(forms[i].member("merId"), "M0001");
        EXPECT_EQ(forms[i].member("merDepId"), "D01");
        EXPECT_EQ(forms[i].member("version"), "1.0");
        EXPECT_EQ(forms[i].member("rand").size(), 10u);
        // The signed text joins the members as name=value with & between them, in the alphabetical
        // order of their names. The random text and the time change with every form, so they are
        // taken from the form itself. For the first key the text begins
        // funcCode=1001&merDepId=D01&merId=M0001&rand=.
        EXPECT_EQ(forms[i].sign_string,
                  "funcCode=" + std::string(codes[i].second) + "&merDepId=D01&merId=M0001&rand=" +
                      forms[i].member("rand") + "&timestamp=" + forms[i].member("timestamp") +
                      "&version=1.0");
    }
    // The help page is asked for in round 4 alone, so one request also shows that no function key
    // opened it.
    EXPECT_EQ(service_->page_requests("help").size(), 1u);
}

TEST_F(AssistantPayUiTest, LargeFunctionKeysPostSignedFormsAndEscClosesTheirDialogs) {
    RUN_IN_OWN_FOLDER();
    run_function_keys(true);
}

TEST_F(AssistantPayUiTest, SmallFunctionKeysPostSignedFormsAndOnlyTheCloseKeyEndsThem) {
    RUN_IN_OWN_FOLDER();
    run_function_keys(false);
}

// A merchant id that would break out of the attribute arrives escaped in the page and
// unchanged in value, still signed.
TEST_F(AssistantPayUiTest, AMerchantIdHoldingMarkupArrivesUnchanged) {
    RUN_IN_OWN_FOLDER();
    // The id begins with a quote and an angle bracket, which would end a quoted attribute value
    // and its tag if written into the page as they are. The ampersand at the end would be misread
    // if it were left unescaped.
    const std::string hostile = "M\"><script>alert('x')</script>&";
    start(hostile);
    ui_rig::Script script(60000);
    script.on(CDlgAssistWebFunc::kTemplateId, [&](ui_rig::Dialog& web) {
        auto& page = static_cast<CDlgAssistWebFunc&>(web.get());
        // The two checks belong together. The first shows that the raw tag is not in the page, the
        // second that the id is there in escaped form, with the quote as &quot; and the
        // apostrophes as &#39;, and has not simply been dropped.
        EXPECT_EQ(page.page_text().find("<script>alert"), std::string::npos);
        EXPECT_NE(page.page_text().find("M&quot;&gt;&lt;script&gt;alert(&#39;x&#39;)"),
                  std::string::npos);
        EXPECT_TRUE(form_arrived(1));
        web.press(WXK_ESCAPE);
    });
    // The dialog is opened directly, without a main dialog, and gets the id through its
    // constructor.
    CDlgAssistWebFunc page("1001", CString(hostile), "D01");
    page.DoModal();
    std::vector<fakeassist::AssistRequest> forms = service_->page_requests("queryFuncInfo");
    ASSERT_EQ(forms.size(), 1u);
    // The browser turns the escapes back into characters when it posts the form, so the double
    // sees the id as it was given. The signature must have been made over this plain value, not
    // the escaped one, for the next check to hold.
    EXPECT_EQ(forms[0].member("merId"), hostile);
    EXPECT_TRUE(forms[0].verified) << forms[0].verify_error;
}

// The last two members matter only in accepted rows: the amount in fen and the remark the entry
// hands on. Refused rows leave them empty and they are not compared.
struct AmountEntryRow {
    const char* name;
    const char* amount;
    const char* remark;
    bool accepted;
    const char* fen;
    const char* remark_sent;
};

TEST_F(AssistantPayUiTest, TheCashEntryAcceptsValidAmountsAndRefusesOthers) {
    RUN_IN_OWN_FOLDER();
    start();
    // The amounts are in yuan, with 100 fen to the yuan: 12.05 gives 1205, and 0.01 gives 1 with
    // no leading zeros. 1.234 is refused for its third decimal. 21474836.48 would be 2147483648
    // fen, one more than the largest 32-bit signed number. An empty remark is replaced by a
    // default text.
    const AmountEntryRow rows[] = {
        {"yuan and fen, remark", "12.05", "感冒药", true, "1205", "感冒药"},
        {"empty remark", "0.01", "", true, "1", "Ombrix收银助手"},
        {"invalid amount", "1.234", "", false, "", ""},
        {"past the limit", "21474836.48", "", false, "", ""},
    };
    for (const AmountEntryRow& row : rows) {
        SCOPED_TRACE(row.name);
        bool message_shown = false;
        ui_rig::Script script(20000);
        script.on(kCash, [&](ui_rig::Dialog& cash) {
            EXPECT_EQ(cash.text(CDlgAssistCashNew::kLabelId), ui_rig::gbk("康民药房(D01)"));
            EXPECT_EQ(cash.get().focused_item(), CDlgAssistCashNew::kAmountId);
            cash.set_text(CDlgAssistCashNew::kAmountId, row.amount);
            cash.set_text(CDlgAssistCashNew::kRemarkId, ui_rig::gbk(row.remark));
            // Enter is sent to the amount field. For a refused amount the message box opens and is
            // closed by its own handler before this call returns, so the checks below already see
            // the entry as it is after the message, with the focus back in the amount field.
            cash.press(WXK_RETURN, CDlgAssistCashNew::kAmountId);
            if (!row.accepted) {
                EXPECT_TRUE(cash.get().HasWindow());
                EXPECT_EQ(cash.get().focused_item(), CDlgAssistCashNew::kAmountId);
                cash.press(WXK_ESCAPE);
            }
        });
        // The message step is added only for rows that should show one. A script step with no
        // dialog to meet it has no place in an accepted row.
        if (!row.accepted) {
            script.on(kMessage, [&](ui_rig::Dialog& message) {
                message_shown = true;
                EXPECT_EQ(message.text(CDlgAssistMessage::kTitleId), ui_rig::gbk("用户错误"));
                EXPECT_EQ(message.text(CDlgAssistMessage::kTextId), ui_rig::gbk("金额输入有误"));
                message.click(IDOK);
            });
        }
        CDlgAssistCashNew cash(CString(gbk("康民药房")), "D01");
        int result = cash.DoModal();
        // Enter ends an accepted entry with IDOK. A refused one is still open after the message
        // and is ended by the handler's Esc, which gives IDCANCEL.
        EXPECT_EQ(result, row.accepted ? IDOK : IDCANCEL);
        EXPECT_EQ(message_shown, !row.accepted);
        if (row.accepted) {
            EXPECT_EQ(cash.amount_text(), row.fen);
            EXPECT_EQ(cash.remark_text(), ui_rig::gbk(row.remark_sent));
        }
    }
}

struct PayRow {
    const char* name;
    const char* exit_code;
    bool install_console;
    int state;
    const char* text;
    const char* log_line; // in the log
};

// The console stand-in's exit code decides the state; a console that cannot start fails.
TEST_F(AssistantPayUiTest, TheConsolesExitCodeGivesTheState) {
    RUN_IN_OWN_FOLDER();
    const PayRow rows[] = {
        {"exit 0: paid", "0", true, CDlgWaitPay::kPaid, "支付成功！",
         "VemtoraConsole.exe 交易正常退出"},
        {"exit 3: failed", "3", true, CDlgWaitPay::kFailed, "支付失败，请重新发起支付！",
         "VemtoraConsole.exe 交易失败退出"},
        {"no console: failed", "0", false, CDlgWaitPay::kFailed, "支付失败，请重新发起支付！",
         "启动VemtoraConsole.exe失败"},
    };
    for (const PayRow& row : rows) {
        SCOPED_TRACE(row.name);
        start();
        // The console is removed first so that a row which installs none does not start one left
        // in the folder by an earlier row.
        platform::remove_file(exe_path("VemtoraConsole"));
        if (row.install_console) {
            install_console();
        }
        setenv("VEMTORA_STANDIN_EXIT", row.exit_code, 1);
        setenv("VEMTORA_STANDIN_SLEEP_MS", "300", 1);
        ui_rig::Script script(20000);
        script.on(kWait, [&](ui_rig::Dialog& wait) {
            auto& payment = static_cast<CDlgWaitPay&>(wait.get());
            if (row.install_console) { // else: the failure may show at once
                EXPECT_EQ(wait.text(CDlgWaitPay::kStateText),
                          ui_rig::gbk("正在支付，请稍候..."));
                EXPECT_TRUE(wait.visible(CDlgWaitPay::kPayingPicture));
                EXPECT_FALSE(wait.visible(CDlgWaitPay::kPrintId));
                EXPECT_FALSE(wait.visible(CDlgWaitPay::kBackId));
            }
            // Pumping events lets the dialog notice that the console has ended. A plain sleep here
            // would block the same thread the dialog works on.
            EXPECT_TRUE(ui_rig::pump_until([&] { return payment.state() != CDlgWaitPay::kPaying; },
                                           15000));
            EXPECT_EQ(payment.state(), row.state);
            EXPECT_EQ(wait.text(CDlgWaitPay::kStateText), ui_rig::gbk(row.text));
            bool paid = row.state == CDlgWaitPay::kPaid;
            EXPECT_EQ(wait.visible(CDlgWaitPay::kPrintId), paid);
            EXPECT_EQ(wait.visible(CDlgWaitPay::kPaidPicture), paid);
            EXPECT_EQ(wait.visible(CDlgWaitPay::kBackId), !paid);
            EXPECT_EQ(wait.visible(CDlgWaitPay::kFailedPicture), !paid);
            EXPECT_EQ(wait.visible(CDlgWaitPay::kCloseId), paid);
            EXPECT_FALSE(wait.visible(CDlgWaitPay::kPayingPicture));
            wait.screenshot(row.name);
            // The paid state offers the print and close keys, the failed state only the back key,
            // so the handler picks the key that is visible.
            wait.click(paid ? CDlgWaitPay::kCloseId : CDlgWaitPay::kBackId);
        });
        CDlgWaitPay payment("M0001", "D01", CString(gbk("康民药房")), CString(gbk("城东店")));
        payment.set_amount("1205");
        payment.set_remark(CString(gbk("感冒药")));
        // The result of DoModal() is IDCANCEL for a paid and a failed payment alike. The outcome
        // has to be read from state(), not from the return value.
        EXPECT_EQ(payment.DoModal(), IDCANCEL);
        std::string log = assist_test::log_text();
        EXPECT_NE(log.find("ASSIST_LOG_INFO " + gbk(row.log_line)), std::string::npos) << log;
        EXPECT_NE(log.find(gbk("从助手启动VemtoraConsole.exe")), std::string::npos);
        EXPECT_EQ(console_runs().size(), row.install_console ? 1u : 0u);
        // The record of runs is removed so that the next row counts its own runs only. The last
        // row, with no console, expects none.
        platform::remove_file(exe_path("standin_runs.txt"));
    }
    unsetenv("VEMTORA_STANDIN_EXIT");
    unsetenv("VEMTORA_STANDIN_SLEEP_MS");
}

// The argument the console got is the pay request: Base64 of UTF-8 styled JSON, every
// member a string, "ordDetail" a string, the remark in UTF-8.
TEST_F(AssistantPayUiTest, TheConsoleGetsThePayRequestAsItsArgument) {
    RUN_IN_OWN_FOLDER();
    start();
    install_console();
    setenv("VEMTORA_STANDIN_EXIT", "0", 1);
    ui_rig::Script script(20000);
    script.on(kWait, [&](ui_rig::Dialog& wait) {
        auto& payment = static_cast<CDlgWaitPay&>(wait.get());
        EXPECT_TRUE(ui_rig::pump_until([&] { return payment.state() != CDlgWaitPay::kPaying; },
                                       15000));
        wait.press(WXK_ESCAPE);
    });
    CDlgWaitPay payment("M0001", "D01", CString(gbk("康民药房")), CString(gbk("城东店")));
    payment.set_amount("1205");
    payment.set_remark(CString(gbk("感冒药")));
    payment.DoModal();
    std::vector<Run> runs = console_runs();
    ASSERT_EQ(runs.size(), 1u);
    std::string json;
    ASSERT_TRUE(fakegw::base64_decode(runs[0].argument, &json)) << runs[0].argument;
    // The order id is made by the dialog and cannot be foreseen, so it is read back from there and
    // put into the expected text. Only its form is checked on its own: 20 characters, the first a
    // P.
    std::string order = payment.mer_ord_id().str();
    ASSERT_EQ(order.size(), 20u);
    EXPECT_EQ(order[0], 'P');
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[16];
    std::strftime(date, sizeof date, "%Y%m%d", &local);
    // The text is compared byte for byte, so the three-space indent, the blanks around the colons,
    // the alphabetical order of the names and the final line break all count. ordDetail is itself
    // JSON held in a string, which is why its quotes carry backslashes. It lists one item with
    // quantity 1 and the whole amount, 1205, as its price.
    const std::string expected =
        "{\n"
        "   \"addiInfo\" : \"感冒药\",\n"
        "   \"deviceId\" : \"01\",\n"
        "   \"merDepId\" : \"D01\",\n"
        "   \"merId\" : \"M0001\",\n"
        "   \"merOrdDate\" : \"" + std::string(date) + "\",\n"
        "   \"merOrdId\" : \"" + order + "\",\n"
        "   \"merTermId\" : \"0001\",\n"
        "   \"operationCode\" : \"00\",\n"
        "   \"ordAmt\" : \"1205\",\n"
        "   \"ordDetail\" : \"[{\\\"unit\\\":\\\"-\\\",\\\"itemName\\\":\\\"-\\\",\\\"price\\\":"
        "\\\"1205\\\",\\\"desc\\\":\\\"-\\\",\\\"std\\\":\\\"-\\\",\\\"itemType\\\":\\\"-\\\","
        "\\\"quantity\\\":\\\"1\\\",\\\"itemId\\\":\\\"-\\\"}]\"\n"
        "}\n";
    EXPECT_EQ(json, expected);
    unsetenv("VEMTORA_STANDIN_EXIT");
}

// Closing while the console sleeps ends the dialog within about a second, logs the forced
// exit and its pid, and the console, once it ends, leaves no zombie behind.
TEST_F(AssistantPayUiTest, ACancelWhilePayingEndsSoonAndLeavesNoZombie) {
    RUN_IN_OWN_FOLDER();
    for (bool by_escape : {false, true}) {
        SCOPED_TRACE(by_escape ? "Esc" : "close key");
        start();
        install_console();
        // The record of the round before has to go. Otherwise the wait in the handler would be
        // satisfied before this round's console had started, and the later count of one run would
        // be wrong.
        platform::remove_file(exe_path("standin_runs.txt"));
        // The sleep is longer than the 1500 ms allowed for closing below. A dialog that waited for
        // its console to finish would take about 2500 ms and fail the check.
        setenv("VEMTORA_STANDIN_SLEEP_MS", "2500", 1);
        setenv("VEMTORA_STANDIN_EXIT", "0", 1);
        std::chrono::steady_clock::time_point closed;
        ui_rig::Script script(20000);
        script.on(kWait, [&](ui_rig::Dialog& wait) {
            // The cancel must come after the console has started, since the test needs a running
            // process and the pid it wrote down.
            EXPECT_TRUE(ui_rig::pump_until([] { return !console_runs().empty(); }, 10000));
            // The clock is read before the key is sent, so the time measured covers the handling
            // of the key and everything DoModal() does until it returns.
            closed = std::chrono::steady_clock::now();
            if (by_escape) {
                wait.press(WXK_ESCAPE);
            } else {
                wait.click(CDlgWaitPay::kCloseId);
            }
        });
        CDlgWaitPay payment("M0001", "D01", CString(gbk("康民药房")), CString(gbk("城东店")));
        payment.set_amount("100");
        EXPECT_EQ(payment.DoModal(), IDCANCEL);
        auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - closed);
        EXPECT_LT(took.count(), 1500);
        EXPECT_EQ(payment.state(), CDlgWaitPay::kFailed);
        std::vector<Run> runs = console_runs();
        ASSERT_EQ(runs.size(), 1u);
        std::string log = assist_test::log_text();
        EXPECT_NE(log.find(gbk("VemtoraConsole.exe被强制退出")), std::string::npos) << log;
        EXPECT_NE(log.find("pid " + std::to_string(runs[0].pid)), std::string::npos) << log;
        EXPECT_EQ(log.find(gbk("交易正常退出")), std::string::npos) << log;
        EXPECT_EQ(log.find(gbk("交易失败退出")), std::string::npos) << log;
        // the console runs on, then is reaped: no /proc entry remains, not even a zombie
        std::string proc = "/proc/" + std::to_string(runs[0].pid);
        // A process that has ended keeps its entry under /proc until its parent has waited for it,
        // so the entry vanishes only once the console is both finished and reaped. The loop allows
        // 100 tries of 100 ms, about 10 seconds, for a console that sleeps 2.5 seconds.
        bool gone = false;
        for (int i = 0; i < 100 && !gone; ++i) {
            struct stat info {};
            gone = stat(proc.c_str(), &info) != 0;
            if (!gone) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        EXPECT_TRUE(gone) << assist_test::read_file(proc + "/stat");
    }
    unsetenv("VEMTORA_STANDIN_SLEEP_MS");
    unsetenv("VEMTORA_STANDIN_EXIT");
}

// The pay key end to end in process: cash entry, payment with the stand-in writing the
// result file, the receipt's method from it, the file gone after the dialog closed; the
// print key without a default printer shows "打印机错误".
TEST_F(AssistantPayUiTest, ThePayKeyRunsAPaymentAndPrintingWithoutAPrinterSaysSo) {
    RUN_IN_OWN_FOLDER();
    start();
    install_console();
    setenv("VEMTORA_STANDIN_EXIT", "0", 1);
    setenv("VEMTORA_STANDIN_ORDSEQ", "WX2026122600001", 1);
    // no printing system answers here: CUPS finds no default printer
    setenv("CUPS_SERVER", (exe_dir() + "/no-cups.sock").c_str(), 1);
    // CUPS also takes a default destination from LPDEST or PRINTER. Either one, left over from the
    // user's environment, could name a printer although no scheduler answers.
    unsetenv("PRINTER");
    unsetenv("LPDEST");
    CDlgAssistMain main_dialog;
    ui_rig::Script script(30000);
    CString channel;
    // The receipt's fields are copied out of the payment dialog by its handler, because the main
    // dialog opens that dialog itself and it is gone by the time the checks at the end run.
    ReceiptFields fields;
    script.on(CDlgAssistMain::kTemplateId, [&](ui_rig::Dialog& dialog) {
        // This one click runs the whole payment: the cash entry and then the payment dialog open
        // inside it, each met by its own step of the script. It returns when both have closed, and
        // Esc then ends the main dialog.
        dialog.click(main_dialog.layout().pay_key);
        dialog.press(WXK_ESCAPE);
    });
    script.on(kCash, [&](ui_rig::Dialog& cash) {
        cash.set_text(CDlgAssistCashNew::kAmountId, "12.05");
        cash.click(CDlgAssistCashNew::kOkId);
    });
    script.on(kWait, [&](ui_rig::Dialog& wait) {
        auto& payment = static_cast<CDlgWaitPay&>(wait.get());
        EXPECT_TRUE(ui_rig::pump_until([&] { return payment.state() != CDlgWaitPay::kPaying; },
                                       15000));
        // In a handler an ASSERT leaves only the lambda. It stops the steps below from clicking a
        // print key that is shown in the paid state only.
        ASSERT_EQ(payment.state(), CDlgWaitPay::kPaid);
        // The result file is there as long as the payment dialog is open and must be gone once it
        // has closed, which is checked after the main dialog has ended.
        EXPECT_TRUE(platform::file_exists(exe_path("temp/payresp.txt")));
        fields = payment.receipt_fields();
        wait.click(CDlgWaitPay::kPrintId);
        // The message about the missing printer has been shown and closed by now. The payment
        // dialog stays open after a failed print, so the cashier can try again or close it.
        EXPECT_TRUE(wait.get().HasWindow());
        wait.click(CDlgWaitPay::kCloseId);
    });
    script.on(kMessage, [&](ui_rig::Dialog& message) {
        EXPECT_EQ(message.text(CDlgAssistMessage::kTitleId), ui_rig::gbk("打印机错误"));
        EXPECT_EQ(message.text(CDlgAssistMessage::kTextId),
                  ui_rig::gbk("没有默认打印机,或者没有安装打印机!"));
        message.click(IDOK);
    });
    main_dialog.set_login_page(1);
    main_dialog.DoModal();
    EXPECT_EQ(fields.channel, ui_rig::gbk("微信"));
    // The amount typed as 12.05 is carried in fen from the cash entry on, and the receipt's field
    // holds it in that form too.
    EXPECT_EQ(fields.amount, "1205");
    EXPECT_EQ(fields.mer_name, ui_rig::gbk("康民药房"));
    EXPECT_EQ(fields.dep_name, ui_rig::gbk("城东店"));
    EXPECT_EQ(fields.mer_ord_id.str().size(), 20u);
    EXPECT_FALSE(platform::file_exists(exe_path("temp/payresp.txt")));
    unsetenv("VEMTORA_STANDIN_EXIT");
    unsetenv("VEMTORA_STANDIN_ORDSEQ");
}


// X's own key events into this process's dialog, as a cashier's keys come (the rig's keys
// are wx events and never pass through the browser).
class RealKeys {
public:
    // The visible top-level window of this process: the only dialog open.
    bool find_window() {
        // The search is repeated up to 100 times with about 50 ms between tries, since the window
        // may not be mapped yet. Once an id is found, a further call does nothing.
        for (int i = 0; i < 100 && window_.empty(); ++i) {
            std::string ids = run({"search", "--onlyvisible", "--pid", std::to_string(getpid())});
            // xdotool prints one id per line, so exactly one window means that the first line
            // break is also the last. With two lines the positions differ and the search goes on,
            // because it would be unclear which window to drive.
            if (!ids.empty() && ids.find('\n') == ids.rfind('\n')) {
                window_ = ids.substr(0, ids.find('\n'));
            } else {
                // A condition that is never true turns the pump into a pause that still handles
                // events. The window needs those events to appear, as it belongs to this same
                // thread.
                ui_rig::pump_until([] { return false; }, 50);
            }
        }
        return !window_.empty();
    }
    // A click at the centre of a control, in the dialog's client coordinates.
    void click(const wxRect& rect) {
        run({"windowfocus", "--sync", window_});
        // The pointer goes to the middle of the control: one at x 10 with a width of 100 is
        // clicked at x 60. The coordinates are relative to the window found, so the dialog may
        // stand anywhere on the screen.
        run({"mousemove", "--window", window_, std::to_string(rect.x + rect.width / 2),
             std::to_string(rect.y + rect.height / 2)});
        run({"click", "1"});
    }
    void key(const char* name) {
        // The key command below names no window, so X delivers the key to whichever window has the
        // focus. The focus must be in place first, and --sync waits until it is.
        run({"windowfocus", "--sync", window_});
        run({"key", "--clearmodifiers", name});
    }

private:
    std::string run(const std::vector<std::string>& args) {
        std::string output;
        // The display is passed explicitly so that xdotool acts on the rig's X server.
        ui_rig::run_program("/usr/bin/xdotool", args, {"DISPLAY=" + ui_rig::display_name()}, 5000,
                            output);
        return output;
    }
    // The X window id as text, empty until find_window() has succeeded. click() and key() pass it
    // on unchecked, so they may be called only after that.
    std::string window_;
};

// GTK's focus widget when it lies inside the browser and has the focus: wx tracks only the
// browser's outer widget, while the page's own view inside it takes the keys. GTK is looked
// up in the process (the build has no GTK headers); "" when the focus is elsewhere.
std::string page_focus(wxWindow* browser) {
    using Widget = void*;
    // The search covers the libraries already loaded into the process, among them the GTK that wx
    // uses. A name that is not found gives a null pointer, which is tested before any of the
    // functions is called.
    auto lookup = [](const char* name) { return dlsym(RTLD_DEFAULT, name); };
    // The pointer types stand in for GTK's declarations: widgets are passed as plain pointers and
    // its booleans as int. The compiler cannot check these signatures, so they have to agree with
    // GTK's C interface by hand.
    auto toplevel = reinterpret_cast<Widget (*)(Widget)>(lookup("gtk_widget_get_toplevel"));
    auto focus = reinterpret_cast<Widget (*)(Widget)>(lookup("gtk_window_get_focus"));
    auto is_ancestor = reinterpret_cast<int (*)(Widget, Widget)>(lookup("gtk_widget_is_ancestor"));
    auto has_focus = reinterpret_cast<int (*)(Widget)>(lookup("gtk_widget_has_focus"));
    auto name = reinterpret_cast<const char* (*)(Widget)>(lookup("gtk_widget_get_name"));
    if (!toplevel || !focus || !is_ancestor || !has_focus || !name) {
        return std::string();
    }
    Widget outer = browser->GetHandle();
    // A GTK window remembers its focus widget even while another window is active. That is why
    // has_focus is asked as well: it is true only when the widget really gets the keys.
    Widget focused = focus(toplevel(outer));
    // The focus must be on a widget below the outer one. The outer widget is not its own ancestor,
    // so focus on it alone gives an empty string and the caller goes on waiting.
    if (!focused || !is_ancestor(focused, outer) || !has_focus(focused)) {
        return std::string();
    }
    return name(focused); // the widget's type name unless it was given another
}

// With the focus in the page (a click into it), a real Esc ends the large help and web
// dialogs and leaves the small ones open.
TEST_F(AssistantPayUiTest, EscInsideThePageEndsOnlyTheLargeDialogs) {
    RUN_IN_OWN_FOLDER();
    start();
    struct Row {
        const char* name;
        bool large;
        bool help;
    } rows[] = {
        {"large web page", true, false},
        {"small web page", false, false},
        {"large help", true, true},
        {"small help", false, true},
    };
    // The double is shared by all rows and keeps its requests, so the number of forms to wait for
    // grows with each web row: one for the first, two for the second.
    size_t forms = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The common base class lets web and help dialogs, large and small, go through the same
        // handler. The template id is kept beside it because the script needs it before the dialog
        // is open.
        std::unique_ptr<CDlgAssistBrowserBase> dialog;
        int template_id = 0;
        if (row.help) {
            dialog = row.large ? std::make_unique<CDlgAssistHelp>()
                               : std::make_unique<CDlgAssistHelpSmall>();
            template_id =
                row.large ? CDlgAssistHelp::kTemplateId : CDlgAssistHelpSmall::kTemplateId;
        } else {
            const CString code("1001"), mer("M0001"), dep("D01");
            dialog = row.large ? std::make_unique<CDlgAssistWebFunc>(code, mer, dep)
                               : std::make_unique<CDlgAssistWebFuncSmall>(code, mer, dep);
            template_id =
                row.large ? CDlgAssistWebFunc::kTemplateId : CDlgAssistWebFuncSmall::kTemplateId;
            ++forms;
        }
        ui_rig::Script script(60000);
        script.on(template_id, [&](ui_rig::Dialog& web) {
            size_t helps = static_cast<size_t>(row.help);
            ASSERT_TRUE(
                row.help
                    ? ui_rig::pump_until(
                          [&] { return service_->page_requests("help").size() >= helps; }, 30000)
                    : form_arrived(forms));
            wxWindow* browser = web.get().GetDlgItem(CDlgAssistBrowserBase::kBrowserId);
            ASSERT_NE(browser, nullptr);
            RealKeys keys;
            ASSERT_TRUE(keys.find_window());
            keys.click(web.rect(CDlgAssistBrowserBase::kBrowserId));
            std::string focused;
            // The focus moves some time after the click, so it is polled. The Esc must not be sent
            // earlier: it would reach the dialog outside the page, and the case this test is about
            // would not be tried.
            ASSERT_TRUE(
                ui_rig::pump_until([&] { return !(focused = page_focus(browser)).empty(); }, 5000))
                << "the click did not put the focus into the page";
            // The name shows that the page's own view has the focus. Keys pressed now go through
            // the browser first.
            EXPECT_EQ(focused, "WebKitWebView");
            auto ending = [&] { return platform::ui::DialogProbe::ending(web.get()); };
            bool ended = false;
            // a key can be lost on a loaded machine: the large dialogs get a few
            for (int attempt = 0; attempt < (row.large ? 3 : 1) && !ended; ++attempt) {
                keys.key("Escape");
                // For a large dialog the 3000 ms are only an upper limit, as the wait stops once
                // the dialog is ending. For a small one the full 1500 ms pass, because the test
                // has to see that nothing happens.
                ended = ui_rig::pump_until(ending, row.large ? 3000 : 1500);
            }
            EXPECT_EQ(ended, row.large);
            // A dialog that is still open is ended by its close key so that DoModal() returns and
            // the next row can run. This is the normal path for the small dialogs.
            if (!ended) {
                web.click(CDlgAssistBrowserBase::kCloseId);
            }
        });
        dialog->DoModal();
    }
}

// Ink on a white page: whether rows [top, bottom) hold any, and its leftmost column.
struct Ink {
    // left has a meaning only when any is true. Without ink it keeps the largest int, so that the
    // first dark pixel found replaces it.
    bool any = false;
    int left = INT_MAX;
};

// The rows are clipped to the page, so a band that reaches past an edge is allowed and an empty
// one gives no ink. A pixel counts when one of its channels is below 128: a light grey of 200 at
// the edge of a glyph is passed over, while strong colours count as well as black.
Ink ink_in(const wxImage& page, int top, int bottom) {
    Ink ink;
    for (int y = std::max(top, 0); y < std::min(bottom, page.GetHeight()); ++y) {
        for (int x = 0; x < page.GetWidth(); ++x) {
            if (page.GetRed(x, y) < 128 || page.GetGreen(x, y) < 128 || page.GetBlue(x, y) < 128) {
                ink.any = true;
                ink.left = std::min(ink.left, x);
            }
        }
    }
    return ink;
}

// The print key on the queues of a scheduler of the test's own: a stopped and a refusing
// default queue say "打印机未连接!" and get no job; the ready one receives the receipt whole,
// a PNG of the page laid out as the recording canvas has it.
TEST_F(AssistantPayUiTest, ThePrintKeySendsTheReceiptToTheDefaultQueue) {
    std::string missing = fakecups::PrivateCups::missing();
    if (!missing.empty()) {
        GTEST_SKIP() << "no CUPS scheduler to print to: " << missing;
    }
    RUN_IN_OWN_FOLDER();
    fakecups::PrivateCups cups;
    std::string error;
    ASSERT_TRUE(cups.start({{"receipts"}, {"stopped", false, true}, {"refusing", true, false}},
                           error))
        << error;
    start();
    install_console();
    setenv("VEMTORA_STANDIN_EXIT", "0", 1);
    setenv("VEMTORA_STANDIN_ORDSEQ", "WX2026122600001", 1);
    // The two queues that refuse come first and the working one last, all from one open payment
    // dialog. This also shows that a failed print does not spoil a later one.
    struct Row {
        const char* queue;
        const char* message; // null: printed
    } rows[] = {
        {"stopped", "打印机未连接!"},
        {"refusing", "打印机未连接!"},
        {"receipts", nullptr},
    };
    std::vector<CString> messages;
    ReceiptFields fields;
    CDlgWaitPay payment("M0001", "D01", CString(gbk("康民药房")), CString(gbk("城东店")));
    payment.set_amount("1205");
    ui_rig::Script script(40000);
    script.on(kWait, [&](ui_rig::Dialog& wait) {
        EXPECT_TRUE(ui_rig::pump_until([&] { return payment.state() != CDlgWaitPay::kPaying; },
                                       15000));
        ASSERT_EQ(payment.state(), CDlgWaitPay::kPaid);
        for (const Row& row : rows) {
            SCOPED_TRACE(row.queue);
            // The default queue is changed while the dialog stays open, so the print key has to
            // look up the default printer at each click rather than once at the start.
            cups.make_default(row.queue);
            size_t before = messages.size();
            wait.click(CDlgWaitPay::kPrintId);
            // The click returns after the message box has been closed, so the list is already up
            // to date here. It grows from 0 to 1 for the stopped queue and from 1 to 2 for the
            // refusing one, and stays at 2 when the receipt is printed.
            ASSERT_EQ(messages.size(), before + (row.message ? 1 : 0));
            if (row.message) {
                EXPECT_EQ(messages.back(), ui_rig::gbk(row.message));
            }
        }
        // The fields are taken while the dialog is open and its payment still known. They are used
        // after it has closed, to draw the same receipt a second time for comparison.
        fields = payment.receipt_fields();
        wait.click(CDlgWaitPay::kCloseId);
    });
    for (const Row& row : rows) {
        if (row.message) { // the steps run in order: one for each message box
            script.on(kMessage, [&](ui_rig::Dialog& message) {
                EXPECT_EQ(message.text(CDlgAssistMessage::kTitleId), ui_rig::gbk("打印机错误"));
                messages.push_back(message.text(CDlgAssistMessage::kTextId));
                message.click(IDOK);
            });
        }
    }
    payment.DoModal();
    unsetenv("VEMTORA_STANDIN_EXIT");
    unsetenv("VEMTORA_STANDIN_ORDSEQ");

    ASSERT_TRUE(cups.wait_for_jobs(1, 20000)) << cups.log();
    std::vector<fakecups::Job> jobs = cups.jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(cups.job_count(), 1) << "a job went to a stopped queue";
    EXPECT_EQ(jobs[0].title, "printer");
    EXPECT_EQ(jobs[0].content_type, "image/png");
    // The PNG handler may already be registered by other code in this process, so it is added only
    // when missing. wxImage owns the handler from then on and deletes it.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) {
        wxImage::AddHandler(new wxPNGHandler);
    }
    // The stream reads straight from the job's bytes without copying them, so jobs must outlive
    // it.
    wxMemoryInputStream stream(jobs[0].document.data(), jobs[0].document.size());
    wxImage page;
    ASSERT_TRUE(page.LoadFile(stream, wxBITMAP_TYPE_PNG)) << jobs[0].document.size() << " bytes";
    EXPECT_EQ(page.GetWidth(), 600);
    EXPECT_EQ(page.GetHeight(), 380);
    ASSERT_TRUE(ink_in(page, 0, page.GetHeight()).any) << "a blank page";

    // each line's band, from its top to the next line's, holds ink that starts at its x
    RecordingCanvas canvas;
    // Drawing the same fields on the recording canvas gives the text and position of each line.
    // These positions are then looked for in the printed picture, which works because both use the
    // same coordinates.
    draw_receipt(canvas, fields);
    ASSERT_EQ(canvas.lines.size(), 15u);
    EXPECT_EQ(canvas.lines[6].text, gbk("支付方式：微信"));
    for (size_t i = 0; i < canvas.lines.size(); ++i) {
        const RecordingCanvas::Line& line = canvas.lines[i];
        SCOPED_TRACE(line.y);
        // The last line has no next one, so its band runs to the bottom of the page.
        int bottom = i + 1 < canvas.lines.size() ? canvas.lines[i + 1].y : page.GetHeight();
        Ink ink = ink_in(page, line.y, bottom);
        ASSERT_TRUE(ink.any);
        // A glyph's ink seldom starts exactly at the text's position, so some room is left, more
        // to the right than to the left. A line drawn at x 20 may have its first ink from 19 to
        // 32.
        EXPECT_GE(ink.left, line.x - 1);
        EXPECT_LE(ink.left, line.x + 12);
    }
}

// The version label of the main dialog of this screen lies beside the artwork's title, on
// the plain title bar: without its text the label's place shows nothing but white.
TEST_F(AssistantPayUiTest, TheVersionLabelLiesBesideTheTitle) {
    RUN_IN_OWN_FOLDER();
    start();
    CDlgAssistMain large;
    CDlgAssistMainSmall small;
    CDlgAssistMain& dialog =
        platform::ui::is_large_screen() ? large : static_cast<CDlgAssistMain&>(small);
    const int label = dialog.layout().version_label;
    ui_rig::Script script(20000);
    script.on(dialog.template_id(), [&](ui_rig::Dialog& main_dialog) {
        // The check for cut texts comes before the label is emptied, while the version is still in
        // it.
        EXPECT_TRUE(main_dialog.cut_texts().empty());
        // With its text gone, what is left in the label's place is only the artwork behind it. The
        // picture has to be taken after this change.
        main_dialog.get().SetDlgItemText(label, CString());
        wxImage shot = main_dialog.capture();
        wxRect place = main_dialog.rect(label);
        int marked = 0;
        // GetBottom() and GetRight() of a wxRect are the last row and column inside it, hence the
        // inclusive comparisons.
        for (int y = place.y; y <= place.GetBottom(); ++y) {
            for (int x = place.x; x <= place.GetRight(); ++x) {
                // The comparison adds 1 for each pixel whose channels sum to less than 720, an
                // average of 240. White sums to 765 and is not counted, and slight shades near
                // white pass too.
                marked += shot.GetRed(x, y) + shot.GetGreen(x, y) + shot.GetBlue(x, y) < 3 * 240;
            }
        }
        EXPECT_EQ(marked, 0) << "the title runs under the version label";
        main_dialog.screenshot("title and version");
        main_dialog.press(WXK_ESCAPE);
    });
    dialog.set_login_page(1);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

// Every template of the assistant, opened through its own dialog class on the screen the
// test runs on (a layout bigger than the screen is never shown on it): no text of a static
// is cut by its control.
TEST_F(AssistantPayUiTest, NoTextOfAnyTemplateIsCutByItsControl) {
    RUN_IN_OWN_FOLDER();
    start();
    // An opener builds its dialog and runs it modally. It does nothing to end it: that is left to
    // check_cut_texts, which is given the opener together with the template id to look for.
    struct Opener {
        int template_id;
        std::function<void()> open;
    };
    const Opener openers[] = {
        {CDlgQRCodeLogin::kTemplateId, [] { CDlgQRCodeLogin().DoModal(); }},
        {CDlgAssistMessage::kTemplateId,
         [] {
             CDlgAssistMessage message;
             message.title = CString(gbk("登录失败"));
             message.text = CString(gbk("用户名或密码错误"));
             message.DoModal();
         }},
        {CDlgAssistMain::kTemplateId, [] { CDlgAssistMain().DoModal(); }},
        {CDlgAssistMainSmall::kTemplateId, [] { CDlgAssistMainSmall().DoModal(); }},
        {kCash, [] { CDlgAssistCashNew(CString(gbk("康民药房")), "D01").DoModal(); }},
        {kWait,
         [] {
             CDlgWaitPay payment("M0001", "D01", CString(gbk("康民药房")),
                                 CString(gbk("城东店")));
             payment.set_amount("1205");
             payment.DoModal();
         }},
    };
    // The ids opened here are collected so that they can be compared below with the templates the
    // assistant really contains.
    std::set<int> covered;
    for (const Opener& opener : openers) {
        covered.insert(opener.template_id);
        ASSERT_TRUE(ui_rig::check_cut_texts(opener.template_id,
                                            "template " + std::to_string(opener.template_id),
                                            opener.open, 20000));
    }
    // This second half guards the list above. It reads the templates embedded in the assistant, so
    // a new dialog with texts fails the test until an opener is added for it.
    const EmbeddedResourceTable& table = assistant_resources();
    for (std::size_t i = 0; i < table.count; ++i) {
        const EmbeddedResource& file = table.entries[i];
        if (std::string(file.kind) != "template") {
            continue;
        }
        std::vector<platform::ui::DialogTemplate> dialogs;
        std::string error;
        // The resource is handed over with its explicit size, so the parser does not depend on a
        // terminating zero. One resource may hold several dialogs.
        ASSERT_TRUE(platform::ui::parse_dialog_templates(
            std::string_view(reinterpret_cast<const char*>(file.data), file.size), dialogs,
            error))
            << error;
        for (const auto& dialog : dialogs) {
            // Only static controls have texts this test is concerned with, so a template without
            // them needs no opener.
            bool has_static = std::any_of(dialog.controls.begin(), dialog.controls.end(),
                                          [](const platform::ui::ControlTemplate& control) {
                                              return control.kind ==
                                                     platform::ui::ControlKind::Static;
                                          });
            EXPECT_TRUE(!has_static || covered.count(dialog.id))
                << "template " << dialog.id << " has statics and no opener here";
        }
    }
}

} // namespace
