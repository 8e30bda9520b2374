// What a cashier sees of the dialogs, on the screen: the cash entry's input box round the
// typed amount, disabled radio keys in the grey of disabled text, key icons whole in their
// keys, and a read-only reason that takes no focus (so shows no caret).

#include <algorithm>
#include <wx/settings.h>

#include "dialogs/dialogs.h"
#include "platform/ui/ui.h"
#include "service/service.h"
#include "tests/dialogs/cashier_support.h"

using cashier_test::CashierTest;
using cashier_test::gate;
using ui_rig::Dialog;
using ui_rig::gbk;
using ui_rig::Script;

namespace {

int channel_distance(const wxColour& a, const wxColour& b) {
    return std::max({std::abs(a.Red() - b.Red()), std::abs(a.Green() - b.Green()),
                     std::abs(a.Blue() - b.Blue())});
}

wxColour pixel_of(const wxImage& image, int x, int y) {
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

// The frame of the artwork's input box: a light grey line (0xDD) on the white box.
bool frame_pixel(const wxColour& colour) {
    return channel_distance(colour, wxColour(0xDD, 0xDD, 0xDD)) <= 0x10;
}

// The typed amount lies inside the input box: the box's frame shows above and below the
// amount's control (whose white background would hide it), within a few pixels of it.
TEST_F(CashierTest, TheCashEntrysInputBoxFramesTheTypedAmount) {
    CDlgCashNew entry(1000, nullptr);
    Script script;
    script.on(CDlgCashNew::kTemplateId, [](Dialog& d) {
        d.press(WXK_NUMPAD1);
        d.press(WXK_NUMPAD5);
        ASSERT_EQ(d.text(CDlgCashNew::kReceivedId), "15");
        wxImage shot = d.capture();
        wxRect amount = d.rect(CDlgCashNew::kReceivedId);
        const int reach = 12;
        auto frame_between = [&](wxPoint from, wxPoint step) {
            for (int i = 1; i <= reach; ++i) {
                wxPoint at = from + wxPoint(step.x * i, step.y * i);
                if (frame_pixel(pixel_of(shot, at.x, at.y))) {
                    return true;
                }
            }
            return false;
        };
        // across the box: the frame above and below the amount, at both ends and the middle
        for (int x : {amount.x + 2, amount.x + amount.width / 2, amount.GetRight() - 2}) {
            EXPECT_TRUE(frame_between(wxPoint(x, amount.y), wxPoint(0, -1))) << "above, x " << x;
            EXPECT_TRUE(frame_between(wxPoint(x, amount.GetBottom()), wxPoint(0, 1)))
                << "below, x " << x;
        }
        d.screenshot("cash entry");
        d.press(WXK_ESCAPE);
    });
    EXPECT_EQ(entry.DoModal(), IDCANCEL);
}

// The colour of a radio key's text as the screen shows it: the pixel of its label (right
// of the indicator) that differs most from the white behind it.
wxColour radio_text_colour(Dialog& d, int radio) {
    wxImage shot = d.capture();
    wxRect rect = d.rect(radio);
    wxColour strongest = *wxWHITE;
    for (int y = rect.y; y <= rect.GetBottom(); ++y) {
        for (int x = rect.x + 24; x <= rect.GetRight(); ++x) {
            wxColour colour = pixel_of(shot, x, y);
            if (channel_distance(colour, *wxWHITE) > channel_distance(strongest, *wxWHITE)) {
                strongest = colour;
            }
        }
    }
    return strongest;
}

void expect_greyed(Dialog& d, int radio, COLORREF enabled_colour) {
    ASSERT_FALSE(d.enabled(radio));
    const wxColour grey = wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
    const wxColour enabled = platform::ui::colour_from_colorref(enabled_colour);
    ASSERT_GT(channel_distance(grey, enabled), 24) << "the theme's grey is the text colour";
    wxColour shown = radio_text_colour(d, radio);
    EXPECT_LE(channel_distance(shown, grey), 12)
        << "shows " << shown.GetAsString(wxC2S_HTML_SYNTAX) << ", disabled text is "
        << grey.GetAsString(wxC2S_HTML_SYNTAX);
    EXPECT_GT(channel_distance(shown, enabled), 24);
}

// The mode key that the get-code key locks turns to the grey of disabled text; the other
// keeps its colour.
TEST_F(CashierTest, ALockedModeKeyShowsTheGreyOfDisabledText) {
    constexpr COLORREF kPlainText = 0x686868; // the unselected mode's text colour
    {
        g_softposInterface.set_gateway(gate("0028", "03"));
        server().push_reply("/wanda_check_cert", fakegw::Reply().set("shangbaoNo", "SB0042"));
        CDlgWandaPay wanda(nullptr);
        Script script;
        script.on(CDlgWandaPay::kTemplateId, [](Dialog& d) {
            EXPECT_LE(channel_distance(radio_text_colour(d, CDlgWandaPay::kCardModeId),
                                       platform::ui::colour_from_colorref(kPlainText)),
                      12);
            d.set_text(CDlgWandaPay::kIdNumberId, CString("110101199001011234"));
            d.click(CDlgWandaPay::kGetCodeId);
            expect_greyed(d, CDlgWandaPay::kCardModeId, kPlainText);
            d.screenshot("wanda locked card mode");
            d.press(WXK_ESCAPE);
        });
        wanda.DoModal();
    }
    {
        g_softposInterface.set_gateway(gate("0055", "03"));
        CDlgMembershipPay pay(nullptr);
        Script script;
        script.on(CDlgMembershipPay::kTemplateId, [](Dialog& d) {
            d.set_text(CDlgMembershipPay::kMobileId, CString("13800000001"));
            d.click(CDlgMembershipPay::kGetCodeId);
            expect_greyed(d, CDlgMembershipPay::kCodeModeId, kPlainText);
            d.screenshot("member payment locked code mode");
            d.press(WXK_ESCAPE);
        });
        pay.DoModal();
    }
}

// A key's icon is whole in its key: the points of the key that the icon's rounded outline
// leaves free (its corners, and for the round close sign the middle of each edge) show the
// key's white background, and a point inside the outline off its caption or cross shows the
// icon.
void expect_icon_whole(Dialog& d, int key, bool round) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(d.visible(key));
    wxImage shot = d.capture();
    wxRect r = d.rect(key);
    std::vector<wxPoint> free_points = {
        {r.x, r.y}, {r.GetRight(), r.y}, {r.x, r.GetBottom()}, {r.GetRight(), r.GetBottom()}};
    if (round) {
        int cx = r.x + r.width / 2;
        int cy = r.y + r.height / 2;
        free_points.insert(free_points.end(),
                           {{cx, r.y}, {cx, r.GetBottom()}, {r.x, cy}, {r.GetRight(), cy}});
    }
    for (const wxPoint& at : free_points) {
        wxColour colour = pixel_of(shot, at.x, at.y);
        EXPECT_LE(channel_distance(colour, *wxWHITE), 16)
            << "at " << at.x - r.x << "," << at.y - r.y << " of the " << r.width << "x" << r.height
            << " key: " << colour.GetAsString(wxC2S_HTML_SYNTAX);
    }
    wxPoint inside = round ? wxPoint(r.x + r.width / 2, r.y + r.height / 4)
                           : wxPoint(r.x + 4, r.y + r.height / 2);
    EXPECT_GT(channel_distance(pixel_of(shot, inside.x, inside.y), *wxWHITE), 40)
        << "no icon at " << inside.x - r.x << "," << inside.y - r.y;
}

TEST_F(CashierTest, TheCloseAndOkIconsAreWholeInTheirKeys) {
    {
        std::vector<OrderItem> items =
            parse_order_lines(R"([{"itemName":"阿莫西林","quantity":"2","price":"1250"}])");
        CDlgOrderDetails details(nullptr, items);
        Script script;
        script.on(CDlgOrderDetails::kTemplateId, [](Dialog& d) {
            expect_icon_whole(d, CDlgOrderDetails::kCloseKeyId, true);
            d.press(WXK_ESCAPE);
        });
        details.DoModal();
    }
    {
        CDlgTerminalSelect chooser(nullptr);
        Script script;
        script.on(CDlgTerminalSelect::kTemplateId, [](Dialog& d) {
            expect_icon_whole(d, IDCANCEL, true);
            d.get().EndDialog(IDCANCEL);
        });
        chooser.DoModal();
    }
    {
        // points mode: after a found member the OK key grants the points
        CDlgMembershipQuery query(nullptr, 1);
        Script script;
        script.on(CDlgMembershipQuery::kTemplateId, [](Dialog& d) {
            expect_icon_whole(d, CDlgMembershipQuery::kCloseId, true);
            d.set_text(CDlgMembershipQuery::kInputId, CString("13800000001"));
            d.click(CDlgMembershipQuery::kQueryId);
            expect_icon_whole(d, IDOK, false);
            expect_icon_whole(d, IDCANCEL, false);
            d.screenshot("member query keys");
            d.get().EndDialog(IDCANCEL);
        });
        query.DoModal();
    }
}

// The refusal's reason is a read-only edit: the focus goes to the OK key, and the reason
// does not take it even when asked, so no caret blinks in it.
TEST_F(CashierTest, TheRefusalsReadOnlyReasonTakesNoFocus) {
    CDlgInvoiceRequestFail refusal;
    refusal.set_reason(gbk("该订单已开具过发票"));
    Script script;
    script.on(CDlgInvoiceRequestFail::kTemplateId, [](Dialog& d) {
        EXPECT_NE(d.get().focused_item(), CDlgInvoiceRequestFail::kReasonId);
        d.focus(CDlgInvoiceRequestFail::kReasonId);
        ui_rig::settle();
        EXPECT_NE(d.get().focused_item(), CDlgInvoiceRequestFail::kReasonId);
        d.press(WXK_RETURN);
    });
    EXPECT_EQ(refusal.DoModal(), IDOK);
}

} // namespace
