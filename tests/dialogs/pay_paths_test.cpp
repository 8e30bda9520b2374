// Paths of the payment methods that no other case runs, against the test gateway server:
// the pay step of every method dialog with each outcome of the pay (no reply, refused, in
// progress, failed, an unknown state), the server's failures in the terminal and cash
// channels, the card gateways "0036" and "0045" from their key, the help key, and the member
// query without a reply and its clear key. The layout plays no part in any of them, so they
// run on the large screen only.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include <json/json.h>

#include "dialogs/dialogs.h"
#include "dialogs/help_page.h"
#include "platform/ui/ui.h"
#include "service/service.h"
#include "tests/dialogs/cashier_support.h"
#include "tests/service/host_recorder.h"
#include "tests/service/program_run.h"

namespace fs = std::filesystem;
using cashier_test::answer_summary;
using cashier_test::CashierTest;
using cashier_test::expect_failure;
using cashier_test::expect_message;
using cashier_test::gate;
using cashier_test::run_channel;
using cashier_test::screen_layout;
using cashier_test::use_key_gateway;
using ui_rig::Dialog;
using ui_rig::gbk;
using ui_rig::Script;

namespace {

constexpr const char* kServerError = "请求服务器错误，请联系管理员";
constexpr const char* kBadReply = "服务器返回参数不正确，请联系管理员";

// What a box answers in pay mode when it goes: the host's pay record, as the last reply left
// it, marked "出现异常", then the PayResp JSON.
std::vector<std::string> box_answers(const std::string& result_code) {
    return {"record " + result_code + " 出现异常", "json " + result_code};
}

class PayPathsTest : public CashierTest {
protected:
    void SetUp() override {
        CashierTest::SetUp();
        if (ui_rig::small_screen()) {
            GTEST_SKIP() << "the layout plays no part here: the large screen runs it";
        }
    }
};

// ---- the pay step of the method dialogs ---------------------------------------------------

enum class Method { kCodeEntry, kPassword, kCard, kWanda, kMember };

struct MethodCase {
    const char* name;
    Method method;
    int template_id;
    int end_code; // what the dialog closes with once it has paid
};

struct PayOutcome {
    const char* name;
    bool no_reply;          // nothing listens when the pay goes out
    fakegw::Reply reply;    // the pay reply otherwise
    int box;                // the dialog the cashier sees over the method dialog
    const char* text;       // its text (message) or reason (failure box)
    const char* code;       // the failure box's code
    const char* answer_code; // the host record's result code when the box answers
};

void PrintTo(const MethodCase& row, std::ostream* out) { *out << row.name; }
void PrintTo(const PayOutcome& row, std::ostream* out) { *out << row.name; }

class PayCurrentOrderTest
    : public PayPathsTest,
      public ::testing::WithParamInterface<std::tuple<MethodCase, PayOutcome>> {
protected:
    // The cashier's steps in the method dialog up to its pay; the pay goes out with the last
    // click, after before_pay() ran.
    void steps_to_pay(Script& script, const MethodCase& m, std::function<void()> before_pay,
                      wxWindow** method_window) {
        auto remember = [method_window](Dialog& d) { *method_window = d.get().GetWindow(); };
        switch (m.method) {
        case Method::kCodeEntry:
            script.on(m.template_id, [=](Dialog& d) {
                remember(d);
                d.set_text(CDlgBarcode::kCodeId, CString("6212345678901234567"));
                before_pay();
                d.click(IDOK);
            });
            break;
        case Method::kPassword:
            script.on(m.template_id, [=](Dialog& d) {
                remember(d);
                d.type(CKEYBOARD::kPasswordId, CString("135790"));
                before_pay();
                d.click(IDOK);
            });
            break;
        case Method::kCard:
            script.on(m.template_id, [=](Dialog& d) {
                remember(d);
                d.set_text(CDlgCardPay::kCardId, CString("6222000011112222"));
                d.type(CDlgCardPay::kPasswordId, CString("654321"));
                before_pay();
                d.click(IDOK);
            });
            break;
        case Method::kWanda:
            // ID mode: the certificate check answers first, then the pay goes out
            script.on(m.template_id, [=](Dialog& d) {
                remember(d);
                d.set_text(CDlgWandaPay::kIdNumberId, CString("110101199001011234"));
                d.click(CDlgWandaPay::kGetCodeId);
                d.set_text(CDlgWandaPay::kSmsCodeId, CString("123456"));
                before_pay();
                d.click(IDOK);
            });
            break;
        case Method::kMember:
            script.on(m.template_id, [=](Dialog& d) {
                remember(d);
                d.click(CDlgMembershipPay::kCodeModeId);
                d.set_text(CDlgMembershipPay::kCodeId, CString("880012345678"));
                before_pay();
                d.click(IDOK);
            });
            break;
        }
    }

    int run_method(const MethodCase& m) {
        switch (m.method) {
        case Method::kCodeEntry:
            return CDlgBarcode(nullptr).DoModal();
        case Method::kPassword:
            return CKEYBOARD(nullptr).DoModal();
        case Method::kCard:
            return CDlgCardPay(nullptr).DoModal();
        case Method::kWanda:
            return CDlgWandaPay(nullptr).DoModal();
        case Method::kMember:
            return CDlgMembershipPay(nullptr).DoModal();
        }
        return -1;
    }

    void use_method_gateway(const MethodCase& m) {
        switch (m.method) {
        case Method::kCodeEntry:
            g_softposInterface.set_gateway(gate("0099", "03", "62\\d{17}"));
            break;
        case Method::kPassword:
            g_softposInterface.set_gateway(gate("0078", "02", "78\\d+"));
            g_softposInterface.set_acc_id(CString("7812345678901234"));
            break;
        case Method::kCard:
            g_softposInterface.set_gateway(gate("0031", "03"));
            break;
        case Method::kWanda:
            g_softposInterface.set_gateway(gate("0028", "03"));
            break;
        case Method::kMember:
            g_softposInterface.set_gateway(gate("0055", "03"));
            break;
        }
    }
};

// The outcome shows over the method dialog, which then closes with its own code; only the
// boxes answer the host (the method dialogs answer nothing of their own).
TEST_P(PayCurrentOrderTest, ShowsTheOutcomeOverTheDialogThenCloses) {
    const MethodCase& m = std::get<0>(GetParam());
    const PayOutcome& outcome = std::get<1>(GetParam());
    use_method_gateway(m);
    if (!outcome.no_reply) {
        server().push_reply("/pay", outcome.reply);
    }
    // The wait dialog's first query says "0024": from a method dialog that is a refusal.
    server().push_query_states({"0024"});
    wxWindow* method_window = nullptr;
    wxWindow* outcome_parent = nullptr;
    Script script;
    steps_to_pay(
        script, m,
        [this, &outcome] {
            if (outcome.no_reply) {
                break_transport();
            }
        },
        &method_window);
    script.on(outcome.box, [&](Dialog& d) {
        d.screenshot(std::string(m.name) + " " + outcome.name);
        outcome_parent = d.get().given_parent();
        if (outcome.box == CDlgGeneralFailure::kTemplateId) {
            expect_message(d, "交易失败", outcome.text);
        } else if (outcome.box == CDlgFailure::kTemplateId) {
            expect_failure(d, outcome.text);
            EXPECT_EQ(d.text(CDlgFailure::kCodeId), CString(outcome.code));
        } else if (outcome.box == CASHNOW::kTemplateId) {
            EXPECT_EQ(d.text(CASHNOW::kMainTextId), gbk("请等待用户完成支付"));
            d.tick(CASHNOW::kQueryTimer);
            return; // its refusal box follows
        }
        d.click(IDOK);
    });
    if (outcome.box == CASHNOW::kTemplateId) {
        script.on(CDlgFailure::kTemplateId, [](Dialog& box) {
            EXPECT_EQ(box.text(CDlgFailure::kCodeId), CString("0024"));
            expect_failure(box, "订单处理中");
            box.click(IDOK);
        });
    }
    EXPECT_EQ(run_method(m), m.end_code);
    EXPECT_NE(method_window, nullptr);
    EXPECT_EQ(outcome_parent, method_window);
    if (outcome.no_reply) {
        EXPECT_TRUE(server().requests("/pay").empty());
    } else {
        ASSERT_EQ(server().requests("/pay").size(), 1u);
        EXPECT_EQ(server().last_request("/pay").member("gateId"),
                  g_softposInterface.gate_id);
    }
    if (outcome.box == CDlgPayDone::kTemplateId) {
        EXPECT_TRUE(answer_summary().empty());
    } else {
        EXPECT_EQ(answer_summary(), box_answers(outcome.answer_code));
    }
    if (outcome.box == CASHNOW::kTemplateId) {
        EXPECT_EQ(server().requests("/trans_query").size(), 1u);
    } else {
        EXPECT_TRUE(server().requests("/trans_query").empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Methods, PayCurrentOrderTest,
    ::testing::Combine(
        ::testing::Values(
            MethodCase{"code_entry", Method::kCodeEntry, CDlgBarcode::kTemplateId,
                       kBarcodeAttempted},
            MethodCase{"payment_password", Method::kPassword, CKEYBOARD::kTemplateId, IDOK},
            MethodCase{"card", Method::kCard, CDlgCardPay::kTemplateId, IDOK},
            MethodCase{"wanda", Method::kWanda, CDlgWandaPay::kTemplateId, kWandaAttempted},
            MethodCase{"member", Method::kMember, CDlgMembershipPay::kTemplateId, IDOK}),
        ::testing::Values(
            PayOutcome{"no_reply", true, fakegw::Reply(), CDlgGeneralFailure::kTemplateId,
                       kServerError, "", "9999"},
            PayOutcome{"refused", false, fakegw::Reply::result("3001", "商户未开通"),
                       CDlgFailure::kTemplateId, "商户未开通", "3001", "3001"},
            PayOutcome{"paid", false, fakegw::Reply().set("payResultCode", "00"),
                       CDlgPayDone::kTemplateId, "", "", ""},
            // the wait dialog's refusal box answers with the query's code
            PayOutcome{"in_progress_01", false, fakegw::Reply().set("payResultCode", "01"),
                       CASHNOW::kTemplateId, "", "", "0024"},
            PayOutcome{"in_progress_02", false, fakegw::Reply().set("payResultCode", "02"),
                       CASHNOW::kTemplateId, "", "", "0024"},
            PayOutcome{"failed_99", false,
                       fakegw::Reply().set("payResultCode", "99").set("payResultDesc",
                                                                      "余额不足"),
                       CDlgFailure::kTemplateId, "余额不足", "99", "0000"},
            PayOutcome{"unknown_state", false, fakegw::Reply().set("payResultCode", "03"),
                       CDlgGeneralFailure::kTemplateId, kBadReply, "", "0000"})),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

// ---- the terminal and cash channels when the server fails or refuses -----------------------

Json::Value one_terminal() {
    Json::Value list(Json::arrayValue);
    Json::Value term(Json::objectValue);
    term["pushUserId"] = "pos-1";
    term["mobile"] = "13900000001";
    list.append(term);
    return list;
}

struct ChannelFailureCase {
    const char* name;
    const char* gate_id;   // "" for the cash key
    bool transport_fails;  // nothing listens once the key is clicked
    const char* path;      // where the scripted reply goes
    fakegw::Reply reply;
    int box;
    const char* title;     // the message box's title
    const char* text;      // its text, or the failure box's reason
    const char* code;      // the failure box's code
    bool owner_ends;       // else the owner stays open (the cashier then closes it)
    std::size_t orders;    // bank-card orders the server received
};

void PrintTo(const ChannelFailureCase& row, std::ostream* out) { *out << row.name; }

class ChannelFailureTest : public PayPathsTest,
                           public ::testing::WithParamInterface<ChannelFailureCase> {};

// One box over the owner; the terminal channel stops before its order with the owner open,
// and ends the owner once the order went out; the cash channel always ends it.
TEST_P(ChannelFailureTest, ShowsOneBoxOverTheOwner) {
    const ChannelFailureCase& row = GetParam();
    const ChannelLayout& l = screen_layout();
    use_key_gateway(std::string(row.gate_id).empty() ? "0061" : row.gate_id);
    server().set_default_reply("/bankcard_get_term_list",
                               fakegw::Reply().set_json_text("termList", one_terminal()));
    if (row.path != nullptr) {
        server().push_reply(row.path, row.reply);
    }
    const bool cash = std::string(row.gate_id).empty();
    wxWindow* owner = nullptr;
    wxWindow* box_parent = nullptr;
    bool owner_open_after = false;
    Script script;
    script.on(l.template_id, [&](Dialog& d) {
        owner = d.get().GetWindow();
        if (row.transport_fails) {
            break_transport();
        }
        d.click(cash ? l.cash_id : l.first_key_id);
    });
    if (cash) {
        script.on(CDlgCashNew::kTemplateId, [](Dialog& d) { d.press(WXK_RETURN); });
    }
    script.on(row.box, [&](Dialog& box) {
        box.screenshot(row.name);
        box_parent = box.get().given_parent();
        if (row.box == CDlgFailure::kTemplateId) {
            expect_failure(box, row.text);
            EXPECT_EQ(box.text(CDlgFailure::kCodeId), CString(row.code));
        } else {
            expect_message(box, row.title, row.text);
        }
        box.click(IDOK);
    });
    if (!row.owner_ends) {
        script.on(l.template_id, [&](Dialog& d) {
            owner_open_after = !platform::ui::DialogProbe::ending(d.get());
            d.press(WXK_ESCAPE);
        });
    }
    EXPECT_EQ(run_channel(), row.owner_ends ? kChannelDone : IDCANCEL);
    EXPECT_EQ(owner_open_after, !row.owner_ends);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(box_parent, owner);
    EXPECT_EQ(server().requests("/bankcard_create_order").size(), row.orders);
    // the box answers first, the owner when it goes
    const std::vector<std::string> answers = answer_summary();
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_NE(answers[0].find("出现异常"), std::string::npos) << answers[0];
    EXPECT_EQ(answers[1].substr(0, 4), "json");
    EXPECT_EQ(answers[2].substr(0, 6), "record");
    EXPECT_EQ(answers[3].substr(0, 4), "json");
    if (cash && !row.transport_fails) {
        ASSERT_EQ(server().requests("/pay").size(), 1u);
        EXPECT_EQ(server().last_request("/pay").member("gateId"), "0025");
        EXPECT_EQ(server().last_request("/pay").member("accId"), "cash");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ChannelFailureTest,
    ::testing::Values(
        ChannelFailureCase{"terminal_list_no_reply", "0061", false, "/bankcard_get_term_list",
                           fakegw::Reply().cut_after(0), CDlgGeneralFailure::kTemplateId,
                           "交易失败", kServerError, "", false, 0},
        ChannelFailureCase{"terminal_list_refused", "0062", false, "/bankcard_get_term_list",
                           fakegw::Reply::result("4101", "门店未开通"), CDlgFailure::kTemplateId,
                           "", "门店未开通", "4101", false, 0},
        ChannelFailureCase{"bankcard_order_no_reply", "0061", false, "/bankcard_create_order",
                           fakegw::Reply().cut_after(0), CDlgGeneralFailure::kTemplateId,
                           "交易失败", kServerError, "", true, 1},
        ChannelFailureCase{"bankcard_order_refused", "0062", false, "/bankcard_create_order",
                           fakegw::Reply::result("4102", "终端忙"), CDlgFailure::kTemplateId,
                           "", "终端忙", "4102", true, 1},
        ChannelFailureCase{"cash_pay_failed", "", true, nullptr, fakegw::Reply(),
                           CDlgGeneralFailure::kTemplateId, "交易失败", kServerError, "", true,
                           0},
        ChannelFailureCase{"cash_pay_refused", "", false, "/pay",
                           fakegw::Reply::result("3001", "商户未开通"), CDlgFailure::kTemplateId,
                           "", "商户未开通", "3001", true, 0},
        ChannelFailureCase{"cash_pay_99", "", false, "/pay",
                           fakegw::Reply().set("payResultCode", "99").set("payResultDesc",
                                                                          "现金未入账"),
                           CDlgFailure::kTemplateId, "", "现金未入账", "99", true, 0}),
    [](const ::testing::TestParamInfo<ChannelFailureCase>& info) {
        return std::string(info.param.name);
    });

// ---- the card gateways "0036" and "0045" from their key --------------------------------------

class CardGatewayKeyTest : public PayPathsTest,
                           public ::testing::WithParamInterface<const char*> {};

// The card dialog opens over the owner; cancelled, the owner stays open; paid, the pay goes
// out on the key's gateway with the typed card and the owner ends with 1.
TEST_P(CardGatewayKeyTest, OpensTheCardDialog) {
    const std::string gate_id = GetParam();
    const ChannelLayout& l = screen_layout();
    use_key_gateway(gate_id);
    server().push_reply("/pay", fakegw::Reply().set("payResultCode", "00"));
    bool open_after_cancel = false;
    Script script;
    script.on(l.template_id, [&l](Dialog& d) { d.click(l.first_key_id); });
    script.on(CDlgCardPay::kTemplateId, [](Dialog& d) { d.click(IDCANCEL); });
    script.on(l.template_id, [&](Dialog& d) {
        open_after_cancel = !platform::ui::DialogProbe::ending(d.get());
        d.click(l.first_key_id);
    });
    script.on(CDlgCardPay::kTemplateId, [](Dialog& d) {
        EXPECT_EQ(d.text(CDlgCardPay::kTitleId), gbk("刷卡支付"));
        d.set_text(CDlgCardPay::kCardId, CString("6222000033334444"));
        d.type(CDlgCardPay::kPasswordId, CString("112233"));
        d.click(IDOK);
    });
    script.on(CDlgPayDone::kTemplateId, [](Dialog& d) { d.click(IDOK); });
    EXPECT_EQ(run_channel(), kChannelDone);
    EXPECT_TRUE(open_after_cancel);
    ASSERT_EQ(server().requests("/pay").size(), 1u);
    const fakegw::RecordedRequest pay = server().last_request("/pay");
    EXPECT_EQ(pay.member("gateId"), gate_id);
    EXPECT_EQ(pay.member("accId"), "6222000033334444");
    EXPECT_EQ(pay.plain("payPwd"), "112233");
    // the owner's answer alone: paid
    const std::vector<std::string> answers = answer_summary();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].substr(0, 11), "record 0000");
    EXPECT_EQ(answers[1], "json 0000");
}

INSTANTIATE_TEST_SUITE_P(Gateways, CardGatewayKeyTest, ::testing::Values("0036", "0045"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string("gate_") + info.param;
                         });

// ---- the help key ------------------------------------------------------------------------

// A stand-in for the desktop's browser, both ways the framework may reach one: xdg-open on
// the path and a desktop entry registered for https. Each writes the address it was given to
// the file in VEMTORA_TEST_BROWSER_RECORD.
void install_browser_stand_in(const fs::path& root) {
    fs::create_directories(root / "bin");
    fs::create_directories(root / "data/applications");
    fs::create_directories(root / "config");
    const fs::path opener = root / "bin/xdg-open";
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$VEMTORA_TEST_BROWSER_RECORD\"\n";
    fs::permissions(opener, fs::perms::owner_all);
    std::ofstream(root / "data/applications/vemtora-test-browser.desktop")
        << "[Desktop Entry]\nType=Application\nName=Browser stand-in\nExec=" << opener.string()
        << " %u\nMimeType=x-scheme-handler/https;x-scheme-handler/http;\n";
    std::ofstream(root / "config/mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/https=vemtora-test-browser.desktop\n"
           "x-scheme-handler/http=vemtora-test-browser.desktop\n";
}

std::string read_text(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The help key opens the service's help page and the dialog stays open. Runs in a process of
// its own, which finds the browser stand-in from its start (the framework reads the desktop's
// settings once).
TEST_F(PayPathsTest, TheHelpKeyOpensTheHelpPageAndTheDialogStaysOpen) {
    const char* record = std::getenv("VEMTORA_TEST_BROWSER_RECORD");
    if (record == nullptr) {
        TempFolder root;
        ASSERT_FALSE(root.path().empty());
        install_browser_stand_in(root.path());
        const std::vector<std::pair<const char*, std::string>> settings = {
            {"VEMTORA_TEST_BROWSER_RECORD", root.path() + "/opened.txt"},
            {"PATH", root.path() + "/bin:" + std::getenv("PATH")},
            {"XDG_DATA_HOME", root.path() + "/data"},
            {"XDG_CONFIG_HOME", root.path() + "/config"},
        };
        std::vector<std::pair<const char*, std::string>> saved;
        for (const auto& [name, value] : settings) {
            const char* before = std::getenv(name);
            saved.emplace_back(name, before ? before : "");
            setenv(name, value.c_str(), 1);
        }
        const bool in_child = run_in_own_folder(); // false here: the copy ran the case
        for (const auto& [name, value] : saved) {
            if (value.empty()) {
                unsetenv(name);
            } else {
                setenv(name, value.c_str(), 1);
            }
        }
        ASSERT_FALSE(in_child);
        return;
    }
    const ChannelLayout& l = screen_layout();
    bool open_after = false;
    Script script;
    script.on(l.template_id, [&](Dialog& d) {
        d.click(l.help_id);
        EXPECT_TRUE(ui_rig::pump_until([record] { return !read_text(record).empty(); }, 10000));
        open_after = !platform::ui::DialogProbe::ending(d.get());
        d.press(WXK_ESCAPE);
    });
    EXPECT_EQ(run_channel(), IDCANCEL);
    EXPECT_TRUE(open_after);
    EXPECT_EQ(read_text(record), std::string(kHelpPageUrl) + "\n");
    EXPECT_TRUE(server().requests("/pay").empty());
}

// ---- the member query: no reply, and its clear key --------------------------------------

using Query = CDlgMembershipQuery;
constexpr const char* kQueryNoReply = "查询失败\n\n请求服务器错误，请联系管理员";

// A look-up without a reply says so in the information text, shows neither OK nor cancel
// and puts the focus back in the input; a grant without a reply hides OK and says the same.
TEST_F(PayPathsTest, TheMemberQueryWithoutAReply) {
    g_payResp.mer_ord_date = "20261226";
    g_payResp.pay_seq = "SEQ0009";
    Query query(nullptr, 1);
    Script script;
    script.on(Query::kTemplateId, [this](Dialog& d) {
        const CString input("13800000001");
        d.set_text(Query::kInputId, input);
        break_transport();
        d.click(Query::kQueryId);
        EXPECT_EQ(d.text(Query::kInfoId), gbk(kQueryNoReply));
        EXPECT_FALSE(d.visible(IDOK));
        EXPECT_FALSE(d.visible(IDCANCEL));
        EXPECT_EQ(d.get().focused_item(), Query::kInputId);
        EXPECT_EQ(d.text(Query::kInputId), input);
        d.screenshot("member query without a reply");

        g_gatewayClient.config.server_url = server().http_url();
        d.click(Query::kQueryId); // found
        EXPECT_TRUE(d.visible(IDOK));
        break_transport();
        d.click(IDOK); // the grant gets no reply
        EXPECT_EQ(d.text(Query::kInfoId), gbk(kQueryNoReply));
        EXPECT_FALSE(d.visible(IDOK));
        EXPECT_TRUE(d.visible(IDCANCEL));
        EXPECT_FALSE(d.visible(Query::kQueryId));
        EXPECT_FALSE(d.visible(Query::kClearId));
        EXPECT_EQ(d.get().focused_item(), Query::kInputId);
        d.press(WXK_ESCAPE);
    });
    EXPECT_EQ(query.DoModal(), IDCANCEL);
    EXPECT_TRUE(query.points_mode()); // nothing was granted
    EXPECT_EQ(server().requests("/mbr_get_member_info").size(), 1u);
    EXPECT_TRUE(server().requests("/order_bonus").empty());
    EXPECT_TRUE(answer_summary().empty()); // the query answers nothing
}

// The clear key after a member was found: OK hidden, input and information emptied, the
// focus in the input; the cancel key stays.
TEST_F(PayPathsTest, TheMemberQuerysClearKey) {
    Query query(nullptr, 1);
    Script script;
    script.on(Query::kTemplateId, [](Dialog& d) {
        d.set_text(Query::kInputId, CString("13800000001"));
        d.click(Query::kQueryId);
        ASSERT_TRUE(d.visible(IDOK));
        ASSERT_NE(d.text(Query::kInfoId), CString());
        d.click(Query::kClearId);
        EXPECT_FALSE(d.visible(IDOK));
        EXPECT_TRUE(d.visible(IDCANCEL));
        EXPECT_EQ(d.text(Query::kInputId), CString());
        EXPECT_EQ(d.text(Query::kInfoId), CString());
        EXPECT_EQ(d.get().focused_item(), Query::kInputId);
        d.screenshot("member query cleared");
        d.click(IDCANCEL);
    });
    EXPECT_EQ(query.DoModal(), IDCANCEL);
    EXPECT_TRUE(server().requests("/order_bonus").empty());
}

} // namespace
