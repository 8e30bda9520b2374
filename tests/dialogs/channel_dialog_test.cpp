// The main cashier dialog on the screen the test runs on (large layout on 1280 x 800, small
// on 1000 x 700): what it shows, its keys, the scanned code and the pay tail against the test
// gateway server, the answers it gives when it goes, modal and modeless.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <wx/image.h>
#include <wx/listctrl.h>

#include "dialogs/dialogs.h"
#include "platform/ui/ui.h"
#include "service/service.h"
#include "tests/dialogs/cashier_support.h"
#include "tests/service/host_recorder.h"

using cashier_test::answer_summary;
using cashier_test::CashierTest;
using cashier_test::gate;
using cashier_test::run_channel;
using cashier_test::screen_layout;
using cashier_test::log_lines;
using ui_rig::Dialog;
using ui_rig::gbk;
using ui_rig::Script;

namespace {

ChannelDialog& channel(Dialog& d) {
    // The cast to a reference throws std::bad_cast if the step was given some other dialog, so a
    // wrong template cannot be read as a cashier dialog.
    return dynamic_cast<ChannelDialog&>(d.get());
}

wxColour pixel_of(const wxBitmap& bitmap, int x, int y) {
    // Converts the whole bitmap for a single pixel, which is fine for the few samples taken here.
    // x and y must lie inside the bitmap.
    wxImage image = bitmap.ConvertToImage();
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

// JPEG is lossy, so colours read back from a logo are compared channel by channel. With the
// default tolerance a red of 224 accepts 212 to 236, and one channel outside its range is enough
// to fail.
bool near(const wxColour& a, const wxColour& b, int tolerance = 12) {
    return std::abs(a.Red() - b.Red()) <= tolerance &&
           std::abs(a.Green() - b.Green()) <= tolerance &&
           std::abs(a.Blue() - b.Blue()) <= tolerance;
}

// Scans a code into the field and presses Enter there.
void scan(Dialog& d, const std::string& code) {
    d.set_text(screen_layout().code_id, gbk(code.c_str()));
    d.press(WXK_RETURN, screen_layout().code_id);
}

class ChannelTest : public CashierTest {};

TEST_F(ChannelTest, ShowsAmountVersionOrderRowsLogosKeysAndTheCashKey) {
    g_payOrder.ordAmt = "12345";
    g_payOrder.ordDetail = R"([
        {"itemName":"阿莫西林胶囊","quantity":"2","price":"1250"},
        {"itemName":"维生素C","quantity":"","price":"100"},
        {"itemName":"板蓝根","quantity":"1","price":"5"},
        {"itemName":"创可贴","quantity":"10","price":"100"},
        {"itemName":"口罩","quantity":"3","price":"0"},
        {"itemName":"体温计","quantity":"1","price":"abc"},
        {"itemName":"第七行","quantity":"1","price":"1"}])";
    cashier_test::write_logo("0011", 200, 200, 0xE02020); // larger: scaled to fill
    cashier_test::write_logo("0012", 10, 10, 0x2020E0);   // smaller: top left, rest white
    // 0078 and 0079: no file; their slots stay white
    const ChannelLayout& l = screen_layout();
    Script script;
    // The checks run inside this step, while the dialog and its controls exist. run_channel below
    // blocks until the step presses Esc, so the step has to be queued first.
    script.on(l.template_id, [&](Dialog& d) {
        ChannelDialog& c = channel(d);
        d.screenshot("cashier dialog");
        EXPECT_EQ(c.GetWindowText(), gbk("Qarnet|Dravel收银系统"));
        EXPECT_EQ(d.text(l.amount_id), "123.45");
        EXPECT_EQ(d.text(l.version_id), "(v20)");
        const char* names[] = {"阿莫西林胶囊", "板蓝根", "创可贴", "口罩", "体温计"};
        const char* quantities[] = {" * 2", " * 1", " * 10", " * 3", " * 1"};
        const char* prices[] = {"12.50元", "0.05元", "1.00元", "0.00元", "0.00元"};
        for (int row = 0; row < 5; ++row) {
            SCOPED_TRACE(row);
            EXPECT_EQ(d.text(l.name_ids[row]), gbk(names[row]));
            EXPECT_EQ(d.text(l.quantity_ids[row]), gbk(quantities[row]));
            EXPECT_EQ(d.text(l.price_ids[row]), gbk(prices[row]));
        }
        EXPECT_EQ(c.order_items().size(), 6u); // the empty quantity dropped, the 7th kept
        // four logos, one key, the active cash key
        EXPECT_EQ(c.logo_count(), 4);
        EXPECT_EQ(c.key_count(), 1);
        // Slots count from 1 and their control ids are consecutive, so slot 4 is first_logo_id +
        // 3. The four gateways of show type "02" fill slots 1 to 4, and the slots after them must
        // be hidden.
        for (int slot = 1; slot <= ChannelDialog::kLogoSlots; ++slot) {
            EXPECT_EQ(d.visible(l.first_logo_id + slot - 1), slot <= 4) << slot;
        }
        for (int key = 1; key <= ChannelDialog::kGatewayKeys; ++key) {
            EXPECT_EQ(d.visible(l.first_key_id + key - 1), key == 1) << key;
        }
        EXPECT_TRUE(c.cash_enabled());
        // The cash key is a pair of controls, one active and one greyed. Exactly one of the two is
        // visible, and the gateway list decides which.
        EXPECT_TRUE(d.visible(l.cash_id));
        EXPECT_FALSE(d.visible(l.cash_inactive_id));
        EXPECT_EQ(c.logo_gate(1).gate_id, "0011");
        EXPECT_EQ(c.key_gate(1).gate_id, "0031");
        // the buffers: scaled to fill, small at top left over white, missing all white
        wxSize size = l.logo_size;
        const wxBitmap& big = c.logo_image(1).bitmap();
        EXPECT_EQ(big.GetWidth(), size.x);
        EXPECT_TRUE(near(pixel_of(big, 0, 0), wxColour(0xE0, 0x20, 0x20)));
        // Red at both opposite corners shows that the scaled picture leaves no white margin in the
        // buffer.
        EXPECT_TRUE(near(pixel_of(big, size.x - 1, size.y - 1), wxColour(0xE0, 0x20, 0x20)));
        const wxBitmap& small = c.logo_image(2).bitmap();
        // Pixel (4, 4) lies inside the 10 x 10 picture and (20, 20) outside it. The white is
        // compared exactly, because it is the buffer's background and has not been through JPEG.
        EXPECT_TRUE(near(pixel_of(small, 4, 4), wxColour(0x20, 0x20, 0xE0), 30));
        EXPECT_EQ(pixel_of(small, 20, 20), *wxWHITE);
        EXPECT_EQ(pixel_of(c.logo_image(3).bitmap(), 5, 5), *wxWHITE);
        // and on the screen: the first logo's control shows the red picture
        wxImage shot = d.capture();
        // The rectangle is used directly as pixel coordinates in the captured image. Its centre
        // keeps the sample away from a border the control may draw.
        wxRect logo = d.rect(l.first_logo_id);
        wxPoint mid = logo.GetPosition() + wxPoint(logo.width / 2, logo.height / 2);
        EXPECT_TRUE(near(wxColour(shot.GetRed(mid.x, mid.y), shot.GetGreen(mid.x, mid.y),
                                  shot.GetBlue(mid.x, mid.y)),
                         wxColour(0xE0, 0x20, 0x20), 30));
        // the focus waits in the code field
        EXPECT_EQ(d.get().focused_item(), l.code_id);
        d.press(WXK_ESCAPE);
    });
    EXPECT_EQ(run_channel(), IDCANCEL);
    // the dialog's own answers, record first, with the preset failure
    EXPECT_EQ(answer_summary(), (std::vector<std::string>{"record 9999 ", "json 9999"}));
}

// Logo files that are no logo picture (a header announcing a picture too large to decode, a
// text, an empty file, a file past the size cap) leave their slots white and shown; the log
// says why for each file that is there.
TEST_F(ChannelTest, LogoFilesThatAreNoLogoLeaveTheirSlotsWhite) {
    auto write = [](const std::string& gate_id, const std::string& bytes) {
        std::filesystem::create_directories(exe_path("pic"));
        std::ofstream(exe_path("pic") + "/" + gate_id + ".jpg", std::ios::binary) << bytes;
    };
    std::string bomb =
        std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\x01\x86\xa0\0\x01\x86\xa0", 24) +
        std::string(1000, '\0');
    write("0011", bomb);
    write("0012", "not a picture");
    write("0078", "");
    // 5u << 20 is 5242880 bytes, which puts this file past the size cap.
    write("0079", std::string(5u << 20, '\xff'));
    const ChannelLayout& l = screen_layout();
    Script script;
    script.on(l.template_id, [&](Dialog& d) {
        ChannelDialog& c = channel(d);
        EXPECT_EQ(c.logo_count(), 4);
        for (int slot = 1; slot <= 4; ++slot) {
            SCOPED_TRACE(slot);
            EXPECT_TRUE(d.visible(l.first_logo_id + slot - 1));
            const wxBitmap& bitmap = c.logo_image(slot).bitmap();
            // The first and the last pixel are sampled, so a picture drawn over part of the buffer
            // from either of these corners would be noticed.
            EXPECT_EQ(pixel_of(bitmap, 0, 0), *wxWHITE);
            EXPECT_EQ(pixel_of(bitmap, bitmap.GetWidth() - 1, bitmap.GetHeight() - 1), *wxWHITE);
        }
        d.press(WXK_ESCAPE);
    });
    run_channel();
    int refused = 0;
    for (const std::string& line : log_lines(kLogError)) {
        // The comparison adds 1 for a matching line and 0 otherwise. The total must be exactly 4,
        // so a file that is refused silently fails the test, and so does one that is logged twice.
        refused += line.find("logo not loaded") != std::string::npos;
    }
    EXPECT_EQ(refused, 4);
}

// What the gateway list turns into: logos, keys, the cash key.
TEST_F(ChannelTest, GatewayListsBecomeLogosKeysAndTheCashKey) {
    struct Row {
        const char* name;
        std::vector<GateInfo> gates;
        // How many logo slots and gateway keys are filled, and whether the active cash key is
        // shown instead of the greyed one.
        int logos;
        int keys;
        bool cash;
    };
    std::vector<GateInfo> twenty_logos, nine_keys;
    // The ids run from "1010" to "1029", and those of the keys below from "2010" to "2018". With
    // gateways placed in list order, slot 16 therefore holds "1025" and key 7 holds "2016"; the
    // rest of each list finds no place.
    for (int i = 0; i < 20; ++i) {
        twenty_logos.push_back(gate("10" + std::to_string(10 + i), "02"));
    }
    for (int i = 0; i < 9; ++i) {
        nine_keys.push_back(gate("20" + std::to_string(10 + i), "03"));
    }
    const Row rows[] = {
        {"twenty logos give sixteen", twenty_logos, 16, 0, false},
        {"nine keys give seven", nine_keys, 0, 7, false},
        {"cash gate shown as a logo leaves the cash key greyed", {gate("0025", "02")}, 1, 0, false},
        {"another gate of show type 01 is shown nowhere", {gate("0026", "01")}, 0, 0, false},
        {"show types 04 and empty are shown nowhere",
         {gate("0030", "04"), gate("0032", "")},
         0,
         0,
         false},
        {"the cash gate of show type 01 activates the cash key", {gate("0025", "01")}, 0, 0, true},
    };
    const ChannelLayout& l = screen_layout();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The list has to be in place before run_channel, because the dialog builds its logos and
        // keys from it. Every row gets its own Script and its own dialog, so nothing carries over
        // from the row before.
        g_gateList = row.gates;
        Script script;
        script.on(l.template_id, [&](Dialog& d) {
            ChannelDialog& c = channel(d);
            EXPECT_EQ(c.logo_count(), row.logos);
            EXPECT_EQ(c.key_count(), row.keys);
            EXPECT_EQ(c.cash_enabled(), row.cash);
            EXPECT_EQ(d.visible(l.cash_id), row.cash);
            EXPECT_EQ(d.visible(l.cash_inactive_id), !row.cash);
            if (row.logos == 16) {
                EXPECT_EQ(c.logo_gate(16).gate_id, "1025"); // in list order
                EXPECT_TRUE(d.visible(l.first_logo_id + 15));
                d.screenshot("sixteen logos");
            }
            if (row.keys == 7) {
                EXPECT_EQ(c.key_gate(7).gate_id, "2016");
                d.screenshot("seven keys");
            }
            // Ending by the close key gives kChannelClosed, while Esc would give IDCANCEL and fail
            // the check below.
            d.click(l.close_id);
        });
        EXPECT_EQ(run_channel(), kChannelClosed);
    }
}

TEST_F(ChannelTest, AmountsInFenShowAsYuan) {
    // Amounts below one yuan are padded, so "5" becomes "0.05". A text that is no number shows the
    // same "0.00" as a real zero.
    const std::pair<const char*, const char*> rows[] = {
        {"12345", "123.45"}, {"5", "0.05"}, {"100", "1.00"}, {"abc", "0.00"}, {"0", "0.00"}};
    for (const auto& [fen, yuan] : rows) {
        SCOPED_TRACE(fen);
        g_payOrder.ordAmt = fen;
        Script script;
        // yuan is copied by an init-capture, because a structured binding cannot be captured by
        // plain reference before C++20.
        script.on(screen_layout().template_id, [&, yuan = yuan](Dialog& d) {
            EXPECT_EQ(d.text(screen_layout().amount_id), yuan);
            d.press(WXK_ESCAPE);
        });
        run_channel();
    }
}

// Whether the cashier dialog's window was on the screen when its answers went out.
bool g_shownWhenAnswered = true;
// Notes whether the cashier dialog is the top dialog at the moment of the answer, then hands the
// answer on to json_recorder so that answer_summary still sees it. The flag starts as true, so the
// test's EXPECT_FALSE also fails if this callback never runs.
int json_watching_the_screen(std::string answer) {
    CDialog* top = platform::ui::top_dialog();
    // top is null when no dialog is up; the check on it comes first and makes the flag false
    // without a call through the pointer.
    g_shownWhenAnswered = top && top->template_id() == screen_layout().template_id;
    return json_recorder(std::move(answer));
}

TEST_F(ChannelTest, AnEmptyGatewayListEndsTheDialogWith2BeforeItShows) {
    g_gateList.clear();
    g_responseJsonCallback = json_watching_the_screen;
    // No Script is queued, since no dialog is expected to appear. The result is the same one the
    // close key gives, so a caller cannot tell the two apart by it.
    EXPECT_EQ(run_channel(), kChannelClosed);
    EXPECT_FALSE(g_shownWhenAnswered);
    EXPECT_EQ(answer_summary(), (std::vector<std::string>{"record 9999 ", "json 9999"}));
    EXPECT_TRUE(server().requests("/pay").empty());
}

// Esc is IDCANCEL and the close key 2; Enter outside the code field does nothing at all.
TEST_F(ChannelTest, EscCloseKeyAndEnterOutsideTheCodeField) {
    const ChannelLayout& l = screen_layout();
    {
        Script script;
        script.on(l.template_id, [&](Dialog& d) {
            d.press(WXK_RETURN, l.amount_id);
            d.press(WXK_RETURN, l.first_logo_id);
            // Lets pending events run first. Without this an end that Enter had merely queued
            // could go unnoticed by the two checks that follow.
            ui_rig::settle();
            EXPECT_TRUE(d.get().HasWindow());
            EXPECT_FALSE(platform::ui::DialogProbe::ending(d.get()));
            d.press(WXK_ESCAPE);
        });
        EXPECT_EQ(run_channel(), IDCANCEL);
    }
    {
        Script script;
        script.on(l.template_id, [&](Dialog& d) { d.click(l.close_id); });
        EXPECT_EQ(run_channel(), kChannelClosed);
    }
    EXPECT_TRUE(server().requests("/pay").empty());
}

TEST_F(ChannelTest, AnEmptyCodeShowsItsBoxAndTheDialogStaysOpen) {
    const ChannelLayout& l = screen_layout();
    Script script;
    script.on(l.template_id, [&](Dialog& d) { d.press(WXK_RETURN, l.code_id); });
    script.on(CDlgGeneralFailure::kTemplateId, [](Dialog& box) {
        EXPECT_EQ(box.text(CDlgGeneralFailure::kTitleId), gbk("用户错误"));
        EXPECT_EQ(box.text(CDlgGeneralFailure::kTextId), gbk("条码不能为空"));
        box.click(IDOK);
    });
    // Steps are taken in the order they were queued. Meeting the cashier template again after the
    // box shows that the dialog survived the empty code.
    script.on(l.template_id, [&](Dialog& d) { d.press(WXK_ESCAPE); });
    EXPECT_EQ(run_channel(), IDCANCEL);
    EXPECT_TRUE(log_lines("Debug").empty()); // this box is not logged
    // the box's answers first, then the dialog's
    EXPECT_EQ(answer_summary(), (std::vector<std::string>{"record 9999 出现异常", "json 9999",
                                                          "record 9999 出现异常", "json 9999"}));
}

// Codes that choose no gateway: the box, the field emptied, the dialog open. A 15-byte "78"
// code and a 17-byte "79" code matched their rule, so that gateway and the code stay chosen.
TEST_F(ChannelTest, CodesThatChooseNoGatewayLeaveTheDialogOpen) {
    struct Row {
        const char* code;
        const char* chosen_gate; // "" when no rule matched
    };
    // The rules for "78" and "79" accept one or more digits after the prefix, so the last two
    // codes do find a gateway. They still get the box because of their length: the tests below
    // show that payment goes on with 16 bytes for "78" and 18 for "79".
    const Row rows[] = {
        {"99999", ""},
        {"1312345678901234567", ""}, // 19 digits: the 18-digit rule matches only a prefix
        {"781234567890123", "0078"},
        {"79123456789012345", "0079"},
    };
    const ChannelLayout& l = screen_layout();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        // A matched row leaves its gateway and code in g_softposInterface, so both are cleared
        // before the next row. Otherwise a row expecting none could read the choice of an earlier
        // one.
        g_softposInterface.set_gateway(GateInfo{});
        g_softposInterface.set_acc_id(CString());
        Script script;
        script.on(l.template_id, [&](Dialog& d) { scan(d, row.code); });
        script.on(CDlgGeneralFailure::kTemplateId, [](Dialog& box) {
            EXPECT_EQ(box.text(CDlgGeneralFailure::kTitleId), gbk("用户错误"));
            EXPECT_EQ(box.text(CDlgGeneralFailure::kTextId),
                      gbk("未找到匹配的支付网关，请手动选择！"));
            box.press(WXK_RETURN);
        });
        script.on(l.template_id, [&](Dialog& d) {
            EXPECT_EQ(d.text(l.code_id), "");
            EXPECT_FALSE(platform::ui::DialogProbe::ending(d.get()));
            d.press(WXK_ESCAPE);
        });
        EXPECT_EQ(run_channel(), IDCANCEL);
        EXPECT_EQ(g_softposInterface.gate_id, row.chosen_gate);
        // The first character of chosen_gate is zero for the empty string, so a row without a
        // gateway expects an empty acc_id and a matched row expects the code itself.
        EXPECT_EQ(g_softposInterface.acc_id, *row.chosen_gate ? row.code : "");
    }
    EXPECT_TRUE(server().requests("/pay").empty());
    // The log start is set once in SetUp, so the lines of all the rows add up: two for each of the
    // four codes, eight in total.
    std::vector<std::string> expected;
    for (size_t i = 0; i < std::size(rows); ++i) {
        expected.push_back("before CDlgGeneralFailure dialog");
        expected.push_back("after CDlgGeneralFailure dialog");
    }
    EXPECT_EQ(log_lines("Debug"), expected);
}

// The first rule in list order that matches the whole code wins; a rule the matcher refuses
// at its caps matches nothing, and the log says which gateway and why.
TEST_F(ChannelTest, TheFirstWholeMatchWinsAndARefusedRuleMatchesNothing) {
    // The scanned code has 18 digits and starts with "13", so the rules of 0051 and 0052 both
    // match it. 0051 wins because it stands earlier, although the other rule is narrower. These
    // gateways have show type "03", so rules count for keys as well as for logos.
    g_gateList = {
        gate("0050", "03", std::string(150, '(') + "1" + std::string(150, ')')),
        gate("0051", "03", "\\d{18}"),
        gate("0052", "03", "13\\d{16}"),
    };
    Script script;
    script.on(screen_layout().template_id, [](Dialog& d) { scan(d, "134567890123456789"); });
    // No reply was queued for "/pay", so the payment is answered by what the server gives by
    // default, which leads to the pay-done dialog.
    script.on(CDlgPayDone::kTemplateId, [](Dialog& done) { done.click(IDOK); });
    EXPECT_EQ(run_channel(), kChannelPaid);
    EXPECT_EQ(g_softposInterface.gate_id, "0051");
    ASSERT_EQ(server().requests("/pay").size(), 1u);
    EXPECT_EQ(server().last_request("/pay").member("gateId"), "0051");
    bool refused_logged = false;
    for (const std::string& line : log_lines("VEMTORA_LOG_ERROR")) {
        refused_logged = refused_logged || line.find("gateway 0050") != std::string::npos;
    }
    EXPECT_TRUE(refused_logged);
}

// A "78" code of 16 bytes goes to the payment-password dialog; the cashier dialog ends with 5
// whatever that dialog did (here: cancelled, so nothing was paid).
TEST_F(ChannelTest, ASixteenByte78CodeEndsTheDialogWith5) {
    Script script;
    script.on(screen_layout().template_id, [](Dialog& d) { scan(d, "7812345678901234"); });
    script.on(CKEYBOARD::kTemplateId, [](Dialog& d) { d.click(IDCANCEL); });
    // Cancelling the password dialog still gives kChannelPaid, so this result alone does not mean
    // that money was taken. The checks below show the other half: gateway and code stay chosen,
    // and no pay request went out.
    EXPECT_EQ(run_channel(), kChannelPaid);
    EXPECT_EQ(g_softposInterface.gate_id, "0078");
    EXPECT_EQ(g_softposInterface.acc_id, "7812345678901234");
    EXPECT_TRUE(server().requests("/pay").empty());
    EXPECT_EQ(log_lines("Debug"),
              (std::vector<std::string>{"before CKEYBOARD", "after CKEYBOARD"}));
}

// The pay tail: each outcome of the pay request, what the cashier sees, what the server got,
// the log lines in order and the answers in order (a box's answers before the dialog's).
struct PayCase {
    // Serves as the test's suffix and as the screenshot's name, so it must be unique and hold only
    // letters, digits and underscores.
    const char* name;
    // When true, the client is pointed at a dead port, reply goes unused and the checks on the
    // server's requests are skipped.
    bool transport_fails;
    fakegw::Reply reply;
    int shown;              // template of the dialog the outcome shows
    const char* box_text;   // the text or reason it shows (UTF-8), "" for none checked
    // Has to start with "before ", because the test cuts off these seven characters to build the
    // matching "after" line.
    const char* log_before; // the log line around it
    std::vector<std::string> answers;
};

// GoogleTest finds this overload through the type's namespace and prints the name for a failed
// case, where it would otherwise dump the raw bytes of the struct.
void PrintTo(const PayCase& c, std::ostream* os) {
    *os << c.name;
}

// CashierTest already is a GoogleTest fixture, so only the parameter interface is added. Deriving
// from TestWithParam as well would bring in a second Test base.
class PayTailTest : public CashierTest, public ::testing::WithParamInterface<PayCase> {};

TEST_P(PayTailTest, ShowsTheOutcomeThenEndsWith5) {
    const PayCase& c = GetParam();
    if (c.transport_fails) {
        break_transport();
    } else {
        server().push_reply("/pay", c.reply);
        // Only the in-progress case sends an order query and uses this state; for the other cases
        // it stays queued until the next SetUp resets the server.
        server().push_query_states({"00"});
    }
    // 18 digits starting with "28": sixteen follow the prefix, within the 14 to 22 that the rule
    // of gateway 0012 allows. "/pay" must therefore carry gateId "0012".
    const std::string code = "281234567890123456";
    Script script(8000);
    script.on(screen_layout().template_id, [&](Dialog& d) { scan(d, code); });
    script.on(c.shown, [&](Dialog& d) {
        d.screenshot(c.name);
        if (c.shown == CDlgGeneralFailure::kTemplateId) {
            EXPECT_EQ(d.text(CDlgGeneralFailure::kTitleId), gbk("交易失败"));
            EXPECT_EQ(d.text(CDlgGeneralFailure::kTextId), gbk(c.box_text));
            d.click(IDOK);
        } else if (c.shown == CDlgFailure::kTemplateId) {
            EXPECT_EQ(d.text(CDlgFailure::kReasonId), gbk(c.box_text));
            d.click(IDOK);
        } else if (c.shown == CDlgPayDone::kTemplateId) {
            EXPECT_EQ(d.text(CDlgPayDone::kAmountId), gbk("12.50元"));
            // The points come from addBonus in the reply, which pay_result sets to "30".
            EXPECT_EQ(d.text(CDlgPayDone::kPointsId), "30");
            d.click(IDOK);
        } else if (c.shown == CASHNOW::kTemplateId) {
            EXPECT_EQ(d.text(CASHNOW::kMainTextId), gbk("请等待用户完成支付"));
            d.tick(CASHNOW::kQueryTimer); // the order query answers "00": pay done
        }
    });
    if (c.shown == CASHNOW::kTemplateId) {
        // The waiting dialog is followed by the pay-done dialog once the query reports success.
        // This further step must be queued before run_channel, which does not return until both
        // are gone.
        script.on(CDlgPayDone::kTemplateId, [](Dialog& d) { d.click(IDOK); });
    }
    EXPECT_EQ(run_channel(), kChannelPaid);

    if (!c.transport_fails) {
        ASSERT_EQ(server().requests("/pay").size(), 1u);
        fakegw::RecordedRequest pay = server().last_request("/pay");
        EXPECT_TRUE(pay.verified) << pay.verify_error;
        EXPECT_EQ(pay.member("gateId"), "0012");
        EXPECT_EQ(pay.member("accId"), code);
        EXPECT_EQ(pay.member("ordAmt"), "1250");
        EXPECT_EQ(pay.member("merOrdId"), "ORD0001");
        EXPECT_EQ(pay.plain("ordDetail"), g_payOrder.ordDetail);
    }
    if (c.shown == CASHNOW::kTemplateId) {
        // Exactly one query is expected, because the step ticks the query timer once and the first
        // answer already settles the payment.
        ASSERT_EQ(server().requests("/trans_query").size(), 1u);
        EXPECT_EQ(server().last_request("/trans_query").member("merOrdId"), "ORD0001");
    }
    std::vector<std::string> logged = log_lines("Debug");
    // The two codes are read from g_payResp after the run, so the expected lines follow whatever
    // the reply left there, in the order in which the dialog logs them.
    std::vector<std::string> head = {
        "before g_softposInterface.pay", "after g_softposInterface.pay: g_payResp.result_code",
        "g_payResp.result_code",         g_payResp.result_code,
        "g_payResp.pay_result_code",     g_payResp.pay_result_code};
    // "before CDlgFailure dialog" becomes "CDlgFailure dialog", from which the expected "after
    // CDlgFailure dialog" is made.
    std::string name = std::string(c.log_before).substr(7); // after "before "
    head.push_back(c.log_before);
    head.push_back("after " + name);
    EXPECT_EQ(logged, head);
    EXPECT_EQ(answer_summary(), c.answers);
}

// Builds a reply to a request that itself succeeded; the cases using it answer the host with 0000.
// The payment's own outcome is the separate payResultCode, so "99" here means a failed payment
// inside a successful request.
fakegw::Reply pay_result(const char* code, const char* desc) {
    return fakegw::Reply()
        .set("payResultCode", code)
        .set("payResultDesc", desc)
        .set("addBonus", "30")
        .set("invoiceAmt", "1250");
}

// A request that fails or is refused never gets as far as payResultCode. After that "00" shows the
// pay-done dialog, "01" the waiting one, "99" the failure, and the unknown "03" the general box.
// The failure dialogs answer the host themselves before the cashier dialog does, which gives four
// answers; the paid cases give two. The in-progress case reports 支付成功, not the 支付中 of its first
// reply.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, PayTailTest,
    ::testing::Values(
        PayCase{"RequestFailed",
                true,
                fakegw::Reply(),
                CDlgGeneralFailure::kTemplateId,
                "请求服务器错误，请联系管理员",
                "before CDlgGeneralFailure dialog",
                {"record 9999 出现异常", "json 9999", "record 9999 出现异常", "json 9999"}},
        PayCase{"Refused",
                false,
                fakegw::Reply::result("1001", "余额不足"),
                CDlgFailure::kTemplateId,
                "余额不足",
                "before CDlgFailure dialog",
                {"record 1001 出现异常", "json 1001", "record 1001 出现异常", "json 1001"}},
        PayCase{"Paid",
                false,
                pay_result("00", "支付成功"),
                CDlgPayDone::kTemplateId,
                "",
                "before CDlgPayDone dialog",
                {"record 0000 支付成功", "json 0000"}},
        PayCase{"InProgressThenPaid",
                false,
                pay_result("01", "支付中"),
                CASHNOW::kTemplateId,
                "",
                "before CASHNOW dialog",
                {"record 0000 支付成功", "json 0000"}},
        PayCase{"Failed",
                false,
                pay_result("99", "密码错误"),
                CDlgFailure::kTemplateId,
                "密码错误",
                "before CDlgFailure dialog",
                {"record 0000 出现异常", "json 0000", "record 0000 出现异常", "json 0000"}},
        PayCase{"UnknownPayResult",
                false,
                pay_result("03", "未知"),
                CDlgGeneralFailure::kTemplateId,
                "服务器返回参数不正确，请联系管理员",
                "before CDlgGeneralFailure dialog",
                {"record 0000 出现异常", "json 0000", "record 0000 出现异常", "json 0000"}}),
    [](const ::testing::TestParamInfo<PayCase>& info) { return std::string(info.param.name); });

// A pay reply held past the time-out: the server has the request and may have taken the
// money, so the order query is asked once before the pay counts as failed. Paid: the
// pay-done dialog and one paid answer; anything else: today's failure, texts and answers.
struct LostReplyCase {
    const char* name;
    const char* query_state; // what the order query answers ("0024": still being paid)
    bool paid;
};

void PrintTo(const LostReplyCase& c, std::ostream* os) {
    *os << c.name;
}

class LostPayReplyTest : public CashierTest, public ::testing::WithParamInterface<LostReplyCase> {
protected:
    void SetUp() override {
        CashierTest::SetUp();
        setenv("VEMTORA_HTTP_TIMEOUT_MS", "1500", 1);
    }
    void TearDown() override {
        unsetenv("VEMTORA_HTTP_TIMEOUT_MS");
        CashierTest::TearDown();
    }
};

TEST_P(LostPayReplyTest, AsksTheOrderQueryOnceBeforeAFailure) {
    const LostReplyCase& c = GetParam();
    server().push_reply("/pay",
                        pay_result("00", "支付成功").delay(std::chrono::milliseconds(5000)));
    if (c.paid) {
        // The pay-done dialog shows the offers of the query's reply.
        server().push_reply("/trans_query", fakegw::Reply()
                                                .set("ordStat", c.query_state)
                                                .set("addBonus", "30")
                                                .set("invoiceAmt", "1250"));
    } else {
        server().push_query_states({c.query_state});
    }
    Script script(12000);
    script.on(screen_layout().template_id, [&](Dialog& d) { scan(d, "281234567890123456"); });
    if (c.paid) {
        script.on(CDlgPayDone::kTemplateId, [](Dialog& d) {
            EXPECT_EQ(d.text(CDlgPayDone::kAmountId), gbk("12.50元"));
            EXPECT_EQ(d.text(CDlgPayDone::kPointsId), "30");
            d.click(IDOK);
        });
    } else {
        script.on(CDlgGeneralFailure::kTemplateId, [](Dialog& d) {
            EXPECT_EQ(d.text(CDlgGeneralFailure::kTitleId), gbk("交易失败"));
            EXPECT_EQ(d.text(CDlgGeneralFailure::kTextId), gbk("请求服务器错误，请联系管理员"));
            d.click(IDOK);
        });
    }
    EXPECT_EQ(run_channel(), kChannelPaid);

    ASSERT_EQ(server().requests("/pay").size(), 1u);
    ASSERT_EQ(server().requests("/trans_query").size(), 1u);
    EXPECT_EQ(server().last_request("/trans_query").member("merOrdId"), "ORD0001");
    const std::string shown = c.paid ? "CDlgPayDone dialog" : "CDlgGeneralFailure dialog";
    EXPECT_EQ(log_lines("Debug"),
              (std::vector<std::string>{"before g_softposInterface.pay",
                                        "after g_softposInterface.pay: g_payResp.result_code",
                                        "g_payResp.result_code", g_payResp.result_code,
                                        "g_payResp.pay_result_code", g_payResp.pay_result_code,
                                        "before " + shown, "after " + shown}));
    if (c.paid) {
        EXPECT_EQ(g_payResp.pay_result_code, "00");
        EXPECT_EQ(answer_summary(),
                  (std::vector<std::string>{"record 0000 支付成功", "json 0000"}));
    } else {
        EXPECT_EQ(answer_summary(),
                  (std::vector<std::string>{"record 9999 出现异常", "json 9999",
                                            "record 9999 出现异常", "json 9999"}));
    }
}

INSTANTIATE_TEST_SUITE_P(Outcomes, LostPayReplyTest,
                         ::testing::Values(LostReplyCase{"QueryPaid", "00", true},
                                           LostReplyCase{"QueryFailed", "99", false},
                                           LostReplyCase{"QueryInProgress", "01", false},
                                           LostReplyCase{"QueryStillBeingPaid", "0024", false}),
                         [](const ::testing::TestParamInfo<LostReplyCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ChannelTest, AnEighteenByte79CodePaysAtOnce) {
    server().push_reply("/pay", pay_result("00", "支付成功"));
    Script script;
    // Two digits of prefix and sixteen more make 18 bytes. No step for the password dialog is
    // queued, since a "79" code goes straight to the pay request.
    script.on(screen_layout().template_id, [](Dialog& d) { scan(d, "791234567890123456"); });
    script.on(CDlgPayDone::kTemplateId, [](Dialog& d) { d.press(WXK_RETURN); });
    EXPECT_EQ(run_channel(), kChannelPaid);
    EXPECT_EQ(server().last_request("/pay").member("accId"), "791234567890123456");
    EXPECT_EQ(server().last_request("/pay").member("gateId"), "0079");
}

TEST_F(ChannelTest, TheOrderDetailsKeyListsEveryLine) {
    // Eight lines with B lacking a quantity, so seven are listed: C moves up to index 1 and H
    // stands at index 6. The price column holds the unit price, so H with four pieces at 100 fen
    // shows "1.00" and not "4.00".
    g_payOrder.ordDetail = R"([{"itemName":"A","quantity":"2","price":"1250"},
        {"itemName":"B","quantity":"","price":"1"},{"itemName":"C","quantity":"1","price":"5"},
        {"itemName":"D","quantity":"1","price":"1"},{"itemName":"E","quantity":"1","price":"1"},
        {"itemName":"F","quantity":"1","price":"1"},{"itemName":"G","quantity":"1","price":"1"},
        {"itemName":"H","quantity":"4","price":"100"}])";
    const ChannelLayout& l = screen_layout();
    Script script;
    script.on(l.template_id, [&](Dialog& d) { d.click(l.details_id); });
    script.on(CDlgOrderDetails::kTemplateId, [](Dialog& d) {
        // The pointer is null if the control is missing or is not a list control, and the
        // assertion then ends this step before the list is read.
        auto* list = dynamic_cast<wxListCtrl*>(d.get().GetDlgItem(CDlgOrderDetails::kListId));
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->GetItemCount(), 7);
        EXPECT_EQ(list->GetItemText(0, 0), "A");
        EXPECT_EQ(list->GetItemText(0, 1), "2");
        EXPECT_EQ(list->GetItemText(0, 2), "12.50");
        EXPECT_EQ(list->GetItemText(1, 0), "C");
        EXPECT_EQ(list->GetItemText(1, 2), "0.05");
        EXPECT_EQ(list->GetItemText(6, 0), "H");
        EXPECT_EQ(list->GetItemText(6, 2), "1.00");
        EXPECT_EQ(d.text(CDlgOrderDetails::kTitleId), gbk("订单明细"));
        d.screenshot("order details");
        d.click(CDlgOrderDetails::kCloseKeyId);
    });
    script.on(l.template_id, [&](Dialog& d) {
        EXPECT_EQ(d.text(l.name_ids[4]), "F"); // the rows hold the first five
        d.press(WXK_ESCAPE);
    });
    EXPECT_EQ(run_channel(), IDCANCEL);
}

// The modeless dialog of a reused sign-in: large layout, on the event loop, taking keys;
// ending it destroys its window and answers at that moment.
TEST_F(ChannelTest, TheModelessDialogTakesKeysAndAnswersWhenItEnds) {
    server().push_reply("/pay", pay_result("00", "支付成功"));
    auto dialog = std::make_unique<CDlgChannel>();
    ASSERT_TRUE(dialog->Create(CDlgChannel::kTemplateId)) << dialog->last_error();
    // Create builds the window but leaves it hidden; ShowWindow is a separate call that the owner
    // of the dialog has to make.
    EXPECT_FALSE(dialog->GetWindow()->IsShown());
    dialog->ShowWindow(SW_SHOW);
    Script script;
    script.on(CDlgChannel::kTemplateId, [](Dialog& d) {
        EXPECT_FALSE(d.get().is_modal());
        d.screenshot("modeless cashier dialog");
        // CDlgChannel carries the large layout on whatever screen it runs, so its ids are taken
        // from kLargeChannelLayout and not from screen_layout.
        d.set_text(kLargeChannelLayout.code_id, "281234567890123456");
        d.press(WXK_RETURN, kLargeChannelLayout.code_id);
    });
    script.on(CDlgPayDone::kTemplateId, [](Dialog& d) { d.click(IDOK); });
    // There is no modal call here to process events, so the script has to turn the event loop
    // itself until its steps are done.
    ASSERT_TRUE(script.run());
    // The window is gone while the C++ object still lives in the unique_ptr, so the answers
    // checked next cannot come from the destructor.
    EXPECT_FALSE(dialog->HasWindow());
    EXPECT_EQ(answer_summary(), (std::vector<std::string>{"record 0000 支付成功", "json 0000"}));
}

TEST_F(ChannelTest, DeletingAnOpenModelessDialogEndsItAndItAnswers) {
    auto dialog = std::make_unique<CDlgChannel>();
    ASSERT_TRUE(dialog->Create(CDlgChannel::kTemplateId));
    dialog->ShowWindow(SW_SHOW);
    ui_rig::settle();
    // Showing the dialog must not answer the host. This check pins the two answers below to the
    // deletion.
    EXPECT_TRUE(g_hostAnswers.empty());
    dialog.reset();
    EXPECT_EQ(answer_summary(), (std::vector<std::string>{"record 9999 ", "json 9999"}));
}

TEST_F(ChannelTest, AModelessDialogOnAnEmptyGatewayListEndsBeforeItShows) {
    g_gateList.clear();
    CDlgChannel dialog;
    // Create reports failure when the dialog ends during its own setup. The answers are checked
    // while the object still exists, so they were given by then and not by its destructor.
    EXPECT_FALSE(dialog.Create(CDlgChannel::kTemplateId));
    EXPECT_FALSE(dialog.HasWindow());
    EXPECT_EQ(answer_summary(), (std::vector<std::string>{"record 9999 ", "json 9999"}));
}

// Each layout is whole on the screens it is chosen for: every control lies inside the
// window (the large one, 1024 x 720, is larger than the small screen).
TEST_F(ChannelTest, LayoutsFitTheirWindows) {
    // The small layout is checked on both screens, the large one only where it fits.
    std::vector<int> layouts = {CDlgChannelSmall::kTemplateId};
    if (platform::ui::is_large_screen()) {
        layouts.push_back(CDlgChannel::kTemplateId);
    }
    for (int id : layouts) {
        SCOPED_TRACE(id);
        const ChannelLayout& l =
            id == CDlgChannel::kTemplateId ? kLargeChannelLayout : kSmallChannelLayout;
        Script script;
        script.on(id, [&](Dialog& d) {
            wxSize client = d.get().GetWindow()->GetClientSize();
            EXPECT_EQ(client,
                      id == CDlgChannel::kTemplateId ? wxSize(1024, 720) : wxSize(720, 540));
            // Picks the controls most likely to stick out: the last of the sixteen logos, the
            // seventh key and the fifth price, besides the single keys and the code field. The
            // whole rectangle has to be inside, not just its corner.
            for (int control : {l.code_id, l.close_id, l.help_id, l.details_id, l.cash_id,
                                l.first_logo_id + 15, l.first_key_id + 6, l.price_ids[4]}) {
                EXPECT_TRUE(wxRect(wxPoint(0, 0), client).Contains(d.rect(control))) << control;
            }
            EXPECT_EQ(d.rect(l.first_logo_id).GetSize(), l.logo_size);
            EXPECT_EQ(d.rect(l.first_key_id).GetSize(), l.key_size);
            d.screenshot(id == CDlgChannel::kTemplateId ? "large layout" : "small layout");
            d.press(WXK_ESCAPE);
        });
        // run_channel would choose the dialog by the screen, so the class is picked here by id.
        // That way the small layout also gets its turn on a large screen.
        if (id == CDlgChannel::kTemplateId) {
            CDlgChannel dialog;
            dialog.DoModal();
        } else {
            CDlgChannelSmall dialog;
            dialog.DoModal();
        }
    }
}

} // namespace

namespace {

std::string read_bytes(const std::string& path) {
    // Binary mode leaves CR LF and the GBK bytes as they are on disk, which the test below
    // compares. A missing file reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The dialog's PayResp answer rewrites the payment result file (GBK, CR LF); with no JSON
// callback registered there is no answer and no file.
TEST_F(ChannelTest, TheDialogsAnswerWritesThePaymentResultFileOnlyForAJsonCallback) {
    for (bool json_callback : {true, false}) {
        SCOPED_TRACE(json_callback);
        // Removes the file of the previous pass or of an earlier test, so one found afterwards was
        // written by this run. It is no error if there is none.
        std::filesystem::remove(payment_result_file_path());
        g_hostAnswers.clear();
        // Without a record callback only the JSON answer remains, which is why the summary below
        // has a single entry.
        g_responseCallback = nullptr;
        g_responseJsonCallback = json_callback ? json_recorder : nullptr;
        server().push_reply("/pay", fakegw::Reply()
                                        .set("payResultCode", "00")
                                        .set("resultDesc", "交易成功")
                                        .set("ordAmt", "1250"));
        Script script;
        script.on(screen_layout().template_id, [](Dialog& d) { scan(d, "281234567890123456"); });
        script.on(CDlgPayDone::kTemplateId, [](Dialog& d) { d.click(IDOK); });
        EXPECT_EQ(run_channel(), kChannelPaid);
        std::string file = read_bytes(payment_result_file_path());
        if (!json_callback) {
            EXPECT_TRUE(g_hostAnswers.empty());
            EXPECT_FALSE(std::filesystem::exists(payment_result_file_path()));
            continue;
        }
        ASSERT_EQ(answer_summary(), (std::vector<std::string>{"json 0000"}));
        // The match needs GBK bytes and a CR LF straight after the closing quote. With no comma in
        // between, resultDesc must also be the last member of the object; writing another one
        // after it would break this check.
        EXPECT_NE(file.find("\"resultDesc\" : \"" + gbk_text("交易成功") + "\"\r\n"),
                  std::string::npos)
            << file;
        EXPECT_NE(file.find("\"ordAmt\" : \"1250\""), std::string::npos);
    }
}

} // namespace
