// The message box and the failure box: texts and look on screen, the ways they close, and
// the answers they give the host when they go, per mode and registered callback; then both
// boxes in a host that never started wx, with and without a display.

#include <algorithm>
#include <json/json.h>
#include <thread>

#include "dialogs/dialogs.h"
#include "gateway/records/host_answers.h"
#include "gateway/message_box.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/ui/ui.h"
#include "service/service.h"
#include "tests/service/host_recorder.h"
#include "tests/service/program_run.h"
#include "tests/ui/rig/ui_rig.h"
#include "tests/ui/test_dialog.h"

using ui_rig::Dialog;
using ui_rig::gbk;
using ui_rig::Script;

namespace {

std::string str(const wxColour& c) {
    return c.GetAsString(wxC2S_HTML_SYNTAX).utf8_string();
}

// Whether some pixel of the rectangle is within tolerance of colour (anti-aliased text).
bool has_colour(const wxImage& shot, const wxRect& rect, const wxColour& colour,
                int tolerance = 24) {
    for (int y = rect.y; y < rect.GetBottom(); ++y) {
        for (int x = rect.x; x < rect.GetRight(); ++x) {
            if (std::abs(shot.GetRed(x, y) - colour.Red()) <= tolerance &&
                std::abs(shot.GetGreen(x, y) - colour.Green()) <= tolerance &&
                std::abs(shot.GetBlue(x, y) - colour.Blue()) <= tolerance) {
                return true;
            }
        }
    }
    return false;
}

// The first and last columns in which the rectangle has text (pixels that are not white).
std::pair<int, int> text_columns(const wxImage& shot, const wxRect& rect) {
    int first = -1, last = -1;
    for (int x = rect.x; x < rect.GetRight(); ++x) {
        for (int y = rect.y; y < rect.GetBottom(); ++y) {
            if (std::min({shot.GetRed(x, y), shot.GetGreen(x, y), shot.GetBlue(x, y)}) < 200) {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

Json::Value parse(const std::string& text) {
    Json::Value value;
    Json::Reader().parse(text, value);
    return value;
}

class BoxTest : public ui_rig::UiTest {
protected:
    void SetUp() override {
        ui_rig::UiTest::SetUp();
        reset_library_state();
    }
    void TearDown() override {
        reset_library_state();
        ui_rig::UiTest::TearDown();
    }
};

TEST_F(BoxTest, MessageBoxShowsTitleOverTextInTheSkin) {
    Script script;
    script.on(CDlgGeneralFailure::kTemplateId, [](Dialog& d) {
        EXPECT_EQ(d.text(CDlgGeneralFailure::kTitleId), gbk("配置错误"));
        EXPECT_EQ(d.text(CDlgGeneralFailure::kTextId), gbk("商户号未配置，请联系管理员"));
        wxImage shot = d.capture();
        d.screenshot("message box");
        // rounded corners outside the window; the white card inside
        EXPECT_EQ(str(wxColour(shot.GetRed(0, 0), shot.GetGreen(0, 0), shot.GetBlue(0, 0))),
                  "#000000");
        EXPECT_EQ(
            str(wxColour(shot.GetRed(187, 300), shot.GetGreen(187, 300), shot.GetBlue(187, 300))),
            "#FFFFFF");
        // the title in the headline colour, the text in the body colour, both centred
        wxRect title = d.rect(CDlgGeneralFailure::kTitleId);
        wxRect text = d.rect(CDlgGeneralFailure::kTextId);
        EXPECT_TRUE(has_colour(shot, title, platform::ui::colour_from_colorref(0x4A61F7)));
        EXPECT_TRUE(has_colour(shot, text, platform::ui::colour_from_colorref(0x4A4A4A)));
        auto [left, right] = text_columns(shot, title);
        EXPECT_NEAR((left + right) / 2, title.x + title.width / 2, 4);
        // the red cross above, the OK key's normal icon below
        wxRect cross = d.rect(CDlgGeneralFailure::kPictureId);
        EXPECT_TRUE(has_colour(shot, cross, wxColour(0xF7, 0x61, 0x4A), 6));
        wxRect key = d.rect(IDOK);
        EXPECT_EQ(key, wxRect(128, 324, 120, 46));
        EXPECT_TRUE(has_colour(shot, key, wxColour(0xE6, 0xB3, 0x4C), 6));
        // the boxes show no hand cursor
        EXPECT_FALSE(d.get().GetDlgItem(IDOK)->GetCursor().IsOk());
        d.click(IDOK);
    });
    show_message_box(gbk("配置错误"), gbk("商户号未配置，请联系管理员"), nullptr);
}

TEST_F(BoxTest, FailureBoxShowsTheFixedHeadlineAndTheReasonButNeverTheCode) {
    Script script;
    script.on(CDlgFailure::kTemplateId, [](Dialog& d) {
        EXPECT_EQ(d.text(CDlgFailure::kHeadlineId), gbk("交易失败"));
        EXPECT_EQ(d.text(CDlgFailure::kReasonId), gbk("余额不足"));
        EXPECT_EQ(d.text(CDlgFailure::kCodeId), "0051"); // kept by the box
        EXPECT_FALSE(d.visible(CDlgFailure::kCodeId));
        EXPECT_FALSE(d.visible(CDlgFailure::kCodeLabelId));
        EXPECT_TRUE(d.visible(CDlgFailure::kReasonId));
        EXPECT_TRUE(d.visible(CDlgFailure::kReasonLabelId));
        wxImage shot = d.capture();
        d.screenshot("failure box");
        EXPECT_TRUE(has_colour(shot, d.rect(CDlgFailure::kHeadlineId),
                               platform::ui::colour_from_colorref(0x4A61F7)));
        EXPECT_TRUE(has_colour(shot, d.rect(CDlgFailure::kReasonId),
                               platform::ui::colour_from_colorref(0x9A9A9A)));
        // the rule between headline and reason
        EXPECT_EQ(
            str(wxColour(shot.GetRed(100, 210), shot.GetGreen(100, 210), shot.GetBlue(100, 210))),
            "#E5E5E5");
        // the reason is right-aligned in its static
        wxRect reason = d.rect(CDlgFailure::kReasonId);
        auto [left, right] = text_columns(shot, reason);
        EXPECT_GT(left, reason.x + reason.width / 2);
        EXPECT_GE(right, reason.GetRight() - 6);
        // nothing shows where the code would be
        wxRect code = d.rect(CDlgFailure::kCodeId);
        EXPECT_EQ(text_columns(shot, code).first, -1);
        d.press(WXK_RETURN);
    });
    show_failure_box("0051", gbk("余额不足"), nullptr);
}

// The gateway client knows no windows; its boxes come here through its hook.
TEST_F(BoxTest, TheGatewayClientsBoxesAreTheseBoxes) {
    g_responseJsonCallback = json_recorder;
    Script script;
    script.on(CDlgGeneralFailure::kTemplateId, [](Dialog& d) {
        EXPECT_EQ(d.text(CDlgGeneralFailure::kTitleId), gbk("配置错误"));
        EXPECT_EQ(d.text(CDlgGeneralFailure::kTextId), gbk("商户私钥文件不存在"));
        d.click(IDOK);
    });
    show_message_box_hooked(gbk("配置错误").str(), gbk("商户私钥文件不存在").str());
    EXPECT_EQ(g_hostAnswers.size(), 1u);
}

// The OK key is a box's only tab stop: Tab (wx's keyboard navigation) leaves the focus on it.
TEST_F(BoxTest, TabKeepsTheFocusOnTheOkKey) {
    Script script;
    script.on(CDlgFailure::kTemplateId, [](Dialog& d) {
        ASSERT_EQ(d.get().focused_item(), IDOK);
        d.get().GetDlgItem(IDOK)->Navigate();
        ui_rig::settle();
        EXPECT_EQ(d.get().focused_item(), IDOK);
        d.press(WXK_ESCAPE);
    });
    show_failure_box("01", gbk("余额不足"), nullptr);
}

TEST_F(BoxTest, EmptyTextsShowEmptyStaticsAndTheBoxStillAnswers) {
    g_responseJsonCallback = json_recorder;
    Script script;
    script.on(CDlgGeneralFailure::kTemplateId, [](Dialog& d) {
        EXPECT_EQ(d.text(CDlgGeneralFailure::kTitleId), "");
        EXPECT_EQ(d.text(CDlgGeneralFailure::kTextId), "");
        wxImage shot = d.capture();
        EXPECT_EQ(text_columns(shot, d.rect(CDlgGeneralFailure::kTitleId)).first, -1);
        d.press(WXK_ESCAPE);
    });
    show_message_box("", "", nullptr);
    ASSERT_EQ(g_hostAnswers.size(), 1u);
    EXPECT_EQ(g_hostAnswers[0].json, "");
}

TEST_F(BoxTest, ABoxIsCentredOnItsScreenOrOverItsParent) {
    Script script;
    script.on(CDlgGeneralFailure::kTemplateId, [](Dialog& d) {
        wxRect box = d.get().GetWindow()->GetScreenRect();
        wxRect screen(0, 0, platform::ui::screen_width(), platform::ui::screen_height());
        EXPECT_TRUE(screen.Contains(box)) << box.x << "," << box.y;
        EXPECT_NEAR(box.x + box.width / 2, screen.width / 2, 2);
        EXPECT_NEAR(box.y + box.height / 2, screen.height / 2, 2);
        d.press(WXK_ESCAPE);
    });
    show_message_box(gbk("用户错误"), gbk("请输入条码"), nullptr);
}

// A box asked for from inside a dialog: that dialog's window owns it, and the box answers
// at once, before the dialog's own end.
TEST_F(BoxTest, ABoxFromInsideADialogIsOwnedByIt) {
    std::string error;
    ASSERT_TRUE(platform::ui::add_dialog_templates(
        "dialog 60200 300 200 style popup\n  button 601 10 10 60 23\nend\n", error))
        << error;
    g_responseJsonCallback = json_recorder;
    ui_rig::TestDialog outer(60200);
    wxWindow* owner = nullptr;
    wxWindow* outer_window = nullptr;
    outer.map_command(601, [&] {
        outer_window = outer.GetWindow();
        show_failure_box("01", gbk("查询失败"), outer.GetWindow());
        EXPECT_EQ(g_hostAnswers.size(), 1u);
    });
    Script script;
    script.on(60200, [](Dialog& d) { d.click(601); });
    script.on(CDlgFailure::kTemplateId, [&](Dialog& d) {
        owner = d.get().GetWindow()->GetParent();
        d.click(IDOK);
    });
    script.on(60200, [](Dialog& d) { d.press(WXK_ESCAPE); });
    outer.DoModal();
    EXPECT_EQ(owner, outer_window);
}

// How the box is closed, in which mode, with which callbacks: what the host receives.
struct AnswerCase {
    const char* name;
    bool failure_box;
    int close;        // IDOK (the key), WXK_RETURN or WXK_ESCAPE
    const char* mode; // "pay", "revoke", "refund", "addvalue", ""
    bool record_callback;
    bool json_callback;
    const char* expected; // the answers in order: "record", "pay", "revoke", "empty"
};

const AnswerCase kAnswerCases[] = {
    // pay mode, both callbacks: the record marked "出现异常" first, then the PayResp JSON
    {"MessageOkKeyPayBoth", false, IDOK, "pay", true, true, "record pay"},
    {"FailureEnterPayBoth", true, WXK_RETURN, "pay", true, true, "record pay"},
    // pay mode with the JSON callback only: the record stays as it was
    {"FailureEscapePayJsonOnly", true, WXK_ESCAPE, "pay", false, true, "pay"},
    {"MessagePayRecordOnly", false, IDOK, "pay", true, false, "record"},
    {"MessageEnterRevoke", false, WXK_RETURN, "revoke", true, true, "revoke"},
    {"FailureOkKeyRevoke", true, IDOK, "revoke", false, true, "revoke"},
    // refund, add value and no mode: an empty text, no record
    {"MessageEscapeRefund", false, WXK_ESCAPE, "refund", true, true, "empty"},
    {"FailureOkKeyAddValue", true, IDOK, "addvalue", true, true, "empty"},
    {"MessageEnterNoMode", false, WXK_RETURN, "", true, true, "empty"},
    {"FailureNoCallbacks", true, IDOK, "pay", false, false, ""},
};

// The row by its name in test listings.
void PrintTo(const AnswerCase& row, std::ostream* out) {
    *out << row.name;
}

class BoxAnswerTest : public BoxTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(BoxAnswerTest, AnswersTheHostWhenItGoes) {
    RUN_IN_OWN_FOLDER(); // the pay answer writes temp/payresp.txt beside the program
    const AnswerCase& row = GetParam();
    const CString none;
    // The mode as the entries set it; the entries themselves would run their flows.
    const std::string mode = row.mode;
    g_payMode = mode == "pay";
    g_revokeMode = mode == "revoke";
    g_refundMode = mode == "refund";
    g_addValueMode = mode == "addvalue";
    g_responseCallback = row.record_callback ? record_recorder : nullptr;
    g_responseJsonCallback = row.json_callback ? json_recorder : nullptr;
    g_hostPayResp.resultCode = "9999";
    g_hostPayResp.resultDesc = gbk("操作失败");
    g_hostPayResp.payResultDesc = gbk("未支付");
    g_hostRevokeResp.resultCode = "9999";
    g_hostRevokeResp.resultDesc = gbk("操作失败");
    platform::remove_file(payment_result_file_path());

    bool answered_while_open = false;
    int template_id = row.failure_box ? CDlgFailure::kTemplateId : CDlgGeneralFailure::kTemplateId;
    Script script;
    script.on(template_id, [&](Dialog& d) {
        answered_while_open = !g_hostAnswers.empty();
        if (row.close == IDOK) {
            d.click(IDOK);
        } else {
            d.press(row.close);
        }
    });
    if (row.failure_box) {
        show_failure_box("0051", gbk("余额不足"), nullptr);
    } else {
        show_message_box(gbk("交易失败"), gbk("请求服务器错误，请联系管理员"), nullptr);
    }
    EXPECT_FALSE(answered_while_open);

    std::string got;
    for (const HostAnswer& answer : g_hostAnswers) {
        std::string kind;
        if (answer.is_record) {
            kind = "record";
            EXPECT_EQ(answer.record[8], gbk("出现异常").str()); // payResultDesc
            EXPECT_EQ(answer.record[0], "9999");
        } else if (answer.json.empty()) {
            kind = "empty";
        } else {
            Json::Value json = parse(answer_text(answer.json));
            EXPECT_EQ(json["resultCode"].asString(), "9999");
            EXPECT_EQ(json["resultDesc"].asString(), "操作失败");
            kind = mode == "pay" ? "pay" : mode;
        }
        got += (got.empty() ? "" : " ") + kind;
    }
    EXPECT_EQ(got, row.expected);
    if (mode == "pay" && !row.record_callback) {
        EXPECT_EQ(g_hostPayResp.payResultDesc, gbk("未支付"));
    }
    // the payment result file comes with a built PayResp JSON only
    bool pay_json = mode == "pay" && row.json_callback;
    EXPECT_EQ(platform::file_exists(payment_result_file_path()), pay_json);
}

INSTANTIATE_TEST_SUITE_P(Boxes, BoxAnswerTest, ::testing::ValuesIn(kAnswerCases),
                         [](const ::testing::TestParamInfo<AnswerCase>& info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------- a host that is no wx program

// The plain host in a folder of its own (its Log/ and temp/ are beside it).
struct PlainHost {
    TempFolder folder;
    std::string program;
    PlainHost() {
        program = folder.path() + "/dialogs_plain_host";
        platform::copy_file(ui_rig::test_program("dialogs_plain_host"), program);
    }
    std::string log() const {
        std::vector<std::string> files, folders;
        platform::list_dir(folder.path() + "/Log", files, folders);
        return files.empty() ? "" : file_text(folder.path() + "/Log/" + files.front());
    }
};

const char kExpectedAnswers[] =
    "record 9999 出现异常\n"
    "json {    \"resultCode\" : \"9999\",    \"resultDesc\" : \"操作失败\" } \n"
    "returned message box\n"
    "json {    \"resultCode\" : \"9999\",    \"resultDesc\" : \"操作失败\" } \n"
    "returned failure box\n";

TEST_F(BoxTest, APlainHostWithoutDisplayStillGetsTheAnswers) {
    PlainHost host;
    std::string output;
    int status = ui_rig::run_program(host.program, {}, {"DISPLAY="}, 20000, output);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output, kExpectedAnswers);
    std::string log = platform::gbk_to_utf8_text(host.log());
    EXPECT_NE(log.find("VEMTORA_LOG_ERROR message box not shown (no display: DISPLAY is not "
                       "set): 配置错误 / 商户号未配置"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("failure box not shown"), std::string::npos) << log;
}

TEST_F(BoxTest, APlainHostWithABrokenDisplayStillGetsTheAnswers) {
    PlainHost host;
    std::string output;
    int status = ui_rig::run_program(host.program, {}, {"DISPLAY=:4711"}, 20000, output);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output, kExpectedAnswers);
}

// The plain host on a screen of its own, its boxes closed from outside by real keys.
TEST_F(BoxTest, ABoxShowsInAHostThatNeverStartedWx) {
    std::string display, error;
    ASSERT_TRUE(ui_rig::start_x_server(1280, 800, display, error)) << error;
    PlainHost host;
    std::string output;
    int status = -2;
    std::thread run([&] {
        status = ui_rig::run_program(host.program, {}, {"DISPLAY=" + display}, 30000, output);
    });
    // each box in turn: wait until a new window shows, give it the focus and press its key
    // (again, should the key have come before the box was ready for it)
    auto visible_windows = [&] {
        std::string ids;
        ui_rig::run_program("/usr/bin/xdotool", {"search", "--onlyvisible", "--classname", "."},
                            {"DISPLAY=" + display}, 5000, ids);
        return ids;
    };
    auto xdotool = [&](const std::vector<std::string>& args) {
        std::string ignored;
        ui_rig::run_program("/usr/bin/xdotool", args, {"DISPLAY=" + display}, 5000, ignored);
    };
    std::string previous;
    for (const char* key : {"Return", "Escape"}) {
        std::string window;
        for (int i = 0; i < 300 && (window.empty() || window == previous); ++i) {
            window = visible_windows();
            if (window.empty() || window == previous) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        if (window.empty() || window == previous) {
            ADD_FAILURE() << "no box came up for " << key;
            break;
        }
        std::string id = window.substr(0, window.find('\n'));
        for (int attempt = 0; attempt < 5 && visible_windows() == window; ++attempt) {
            xdotool({"windowfocus", "--sync", id});
            xdotool({"key", key});
            for (int i = 0; i < 40 && visible_windows() == window; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        previous = window;
    }
    run.join(); // the host ends by itself, or is killed at its time limit
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output, kExpectedAnswers);
}

} // namespace
