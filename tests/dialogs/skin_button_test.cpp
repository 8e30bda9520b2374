// CSkinButton on screen: its states drawn in their colours and icons, hover tracking,
// cursor, focus, and the set-up calls with their results.

#include <wx/settings.h>
#include <wx/window.h>

#include "dialogs/dialogs.h"
#include "platform/ui/ui.h"
#include "tests/ui/rig/ui_rig.h"
#include "tests/ui/test_dialog.h"

using ui_rig::Dialog;
using ui_rig::Script;
using ui_rig::TestDialog;

namespace {

// Keys 11 (the default button), 12 and 13 (13 with a caption), edit 14, custom 15 (no tab
// stop); 120 x 46 pixels per key. Ids other than IDOK and IDCANCEL, so Enter and Esc keep
// their own meaning.
const char kTemplates[] = R"(
dialog 60100 200 90 style popup,visible font "宋体" 12
    button 11  10 10 60 23 style default
    button 12  80 10 60 23
    button 13  10 50 60 23 text "Go"
    edit   14  80 50 60 15 style border
    custom 15 150 50 18 18
end
)";

// Distinct colours per state, so that a screenshot tells the states apart.
constexpr COLORREF kHot = 0x0000FF;    // red
constexpr COLORREF kNormal = 0x00FF00; // green
constexpr COLORREF kFocus = 0xFF0000;  // blue

const wxColour kGold(0xE6, 0xB3, 0x4C);     // icon 8214: the normal look
const wxColour kGoldDark(0xC2, 0x8E, 0x2A); // icon 8213: hot and pressed

std::string str(const wxColour& c) {
    return c.GetAsString(wxC2S_HTML_SYNTAX).utf8_string();
}

bool near(const wxColour& a, const wxColour& b, int tolerance = 6) {
    return std::abs(a.Red() - b.Red()) <= tolerance &&
           std::abs(a.Green() - b.Green()) <= tolerance &&
           std::abs(a.Blue() - b.Blue()) <= tolerance;
}

// A dialog with three keys set up the way the test wants.
class KeyDialog : public TestDialog {
public:
    KeyDialog() : TestDialog(60100) {
        bind_control(11, key1);
        bind_control(12, key2);
        bind_control(13, key3);
        on_init = [this](TestDialog&) {
            set_paint_colour(0xFFFFFF);
            for (CSkinButton* key : {&key1, &key2, &key3}) {
                key->set_icon(8213, 8214);
                key->set_draw_border(false);
                key->set_color(CSkinButton::kBackHot, kHot);
                key->set_color(CSkinButton::kBackNormal, kNormal);
                key->set_color(CSkinButton::kBackFocus, kFocus);
            }
            GotoDlgCtrl(14);
            return false;
        };
    }
    CSkinButton key1, key2, key3;
};

class SkinButtonTest : public ui_rig::TemplateTest {
protected:
    SkinButtonTest() : TemplateTest(kTemplates) {}
};

// Where to look in a key: a corner shows the background, (8, 23) the icon's gold away
// from its caption.
struct Look {
    wxColour corner;
    wxColour icon;
};

Look look_of(Dialog& d, int key) {
    wxRect r = d.rect(key);
    wxImage shot = d.capture();
    auto at = [&](int x, int y) {
        return wxColour(shot.GetRed(r.x + x, r.y + y), shot.GetGreen(r.x + x, r.y + y),
                        shot.GetBlue(r.x + x, r.y + y));
    };
    return {at(0, 0), at(8, 23)};
}

TEST_F(SkinButtonTest, StatesAreDrawnInTheirColoursAndIcons) {
    KeyDialog dialog;
    Script script;
    script.on(60100, [&](Dialog& d) {
        struct Row {
            const char* state;
            std::function<void()> enter;
            wxColour corner;
            wxColour icon;
        };
        const Row rows[] = {
            {"normal", [] {}, platform::ui::colour_from_colorref(kNormal), kGold},
            {"hover", [&] { d.hover(11); }, platform::ui::colour_from_colorref(kHot), kGoldDark},
            {"pressed", [&] { d.press_mouse(11); }, platform::ui::colour_from_colorref(kHot),
             kGoldDark},
            {"released-and-left",
             [&] {
                 d.release_mouse(11);
                 d.leave(11);
             },
             platform::ui::colour_from_colorref(kFocus), kGold}, // the click gave it focus
            {"focus-then-hover", [&] { d.hover(11); }, platform::ui::colour_from_colorref(kHot),
             kGoldDark},
            {"disabled",
             [&] {
                 d.leave(11);
                 d.get().enable_item(11, false);
             },
             platform::ui::colour_from_colorref(kNormal), wxColour()},
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.state);
            row.enter();
            Look look = look_of(d, 11);
            d.screenshot(std::string("key-") + row.state);
            EXPECT_EQ(str(look.corner), str(row.corner));
            if (row.icon.IsOk()) {
                EXPECT_TRUE(near(look.icon, row.icon))
                    << str(look.icon) << " not " << str(row.icon);
            } else {
                // the disabled look of the icon: grey
                EXPECT_LE(std::abs(look.icon.Red() - look.icon.Blue()), 12) << str(look.icon);
            }
        }
        d.press(WXK_ESCAPE);
    });
    dialog.DoModal();
}

TEST_F(SkinButtonTest, TheDialogsWhiteSetUpDiffersOnlyByIcon) {
    // every dialog of the system: no border, colours 2, 0 and 4 white
    KeyDialog dialog;
    dialog.on_init = [&](TestDialog&) {
        dialog.set_paint_colour(0xFFFFFF);
        set_up_skin_key(dialog.key1, 8213, 8214, skin_for(9307));
        return true;
    };
    Script script;
    script.on(60100, [](Dialog& d) {
        Look normal = look_of(d, 11);
        d.screenshot("white-normal");
        d.hover(11);
        Look hot = look_of(d, 11);
        d.screenshot("white-hover");
        EXPECT_EQ(str(normal.corner), "#FFFFFF");
        EXPECT_EQ(str(hot.corner), "#FFFFFF");
        EXPECT_TRUE(near(normal.icon, kGold)) << str(normal.icon);
        EXPECT_TRUE(near(hot.icon, kGoldDark)) << str(hot.icon);
        d.press(WXK_ESCAPE);
    });
    dialog.DoModal();
}

TEST_F(SkinButtonTest, BorderOnlyWhenAskedAndOnlyWhileHotOrPressed) {
    KeyDialog dialog;
    Script script;
    script.on(60100, [&](Dialog& d) {
        dialog.key1.set_draw_border(true);
        EXPECT_EQ(str(look_of(d, 11).corner), str(platform::ui::colour_from_colorref(kNormal)));
        d.hover(11);
        wxColour raised = look_of(d, 11).corner;
        d.press_mouse(11);
        wxColour sunken = look_of(d, 11).corner;
        EXPECT_EQ(str(raised), str(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT)));
        EXPECT_EQ(str(sunken), str(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
        d.release_mouse(11);
        d.press(WXK_ESCAPE);
    });
    dialog.DoModal();
}

TEST_F(SkinButtonTest, OneIconShowsInEveryState) {
    KeyDialog dialog;
    Script script;
    script.on(60100, [&](Dialog& d) {
        EXPECT_EQ(dialog.key1.set_icon(8213, 0), 0);
        EXPECT_EQ(dialog.key1.icon_count(), 1);
        EXPECT_TRUE(near(look_of(d, 11).icon, kGoldDark));
        d.hover(11);
        EXPECT_TRUE(near(look_of(d, 11).icon, kGoldDark));
        d.press(WXK_ESCAPE);
    });
    dialog.DoModal();
}

TEST_F(SkinButtonTest, SetUpCallsAnswerAsTheKeyDoes) {
    CSkinButton key;
    // colours: index 6 is refused and changes nothing; index 5 is held
    COLORREF before[6];
    for (int i = 0; i < 6; ++i) {
        before[i] = key.color(i);
    }
    EXPECT_EQ(key.set_color(6, 0x123456, false), 3);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(key.color(i), before[i]);
    }
    EXPECT_EQ(key.set_color(5, 0x123456, false), 0);
    EXPECT_EQ(key.color(5), 0x123456u);
    // the defaults are the system's button face and text
    EXPECT_EQ(key.set_default_colors(false), 0);
    EXPECT_EQ(
        key.color(CSkinButton::kBackHot),
        platform::ui::colorref_from_colour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    EXPECT_EQ(
        key.color(CSkinButton::kTextNormal),
        platform::ui::colorref_from_colour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT)));
    // icons: sizes of their own; an unreadable icon leaves none and gives 1
    EXPECT_EQ(key.set_icon(8213, 8214), 0);
    EXPECT_EQ(key.icon_count(), 2);
    EXPECT_EQ(key.icon_size(0), wxSize(117, 44));
    EXPECT_EQ(key.set_icon(8087, 8086), 0);
    EXPECT_EQ(key.icon_size(1), wxSize(26, 26));
    EXPECT_EQ(key.set_icon_handles(wxImage(), std::nullopt), 1);
    EXPECT_EQ(key.icon_count(), 0);
    EXPECT_EQ(key.set_icon(8213, 8214), 0);
    EXPECT_EQ(key.set_icon_handles(platform::ui::load_image("icon", 8213), wxImage()), 1);
    EXPECT_EQ(key.icon_count(), 0);
    // a missing first icon is no error: no icon at all; out without in is ignored
    EXPECT_EQ(key.set_icon(4711, 8214), 0);
    EXPECT_EQ(key.icon_count(), 0);
    // cursors: the hand; the assistant's 1009, which does not exist; none
    EXPECT_EQ(key.set_cursor(9010, false), 0);
    EXPECT_TRUE(key.has_cursor());
    EXPECT_NE(key.set_cursor(1009, false), 0);
    EXPECT_FALSE(key.has_cursor());
    EXPECT_EQ(key.set_cursor(0, false), 0);
    EXPECT_EQ(key.set_draw_border(false, false), 0);
    EXPECT_FALSE(key.draw_border());
}

TEST_F(SkinButtonTest, ShowsItsCursorOverTheKey) {
    KeyDialog dialog;
    dialog.on_init = [&](TestDialog&) {
        EXPECT_EQ(dialog.key1.set_cursor(9010), 0);
        return true;
    };
    Script script;
    script.on(60100, [&](Dialog& d) {
        EXPECT_TRUE(d.get().GetDlgItem(11)->GetCursor().IsOk());
        EXPECT_FALSE(d.get().GetDlgItem(12)->GetCursor().IsOk());
        d.press(WXK_ESCAPE);
    });
    dialog.DoModal();
}

TEST_F(SkinButtonTest, HoverFollowsTheMouseButNotAHeldButton) {
    KeyDialog dialog;
    Script script;
    script.on(60100, [&](Dialog& d) {
        // the left button was pressed elsewhere and is held while the mouse comes over
        wxWindow* key = d.get().GetDlgItem(11);
        wxMouseEvent drag(wxEVT_MOTION);
        drag.SetPosition(wxPoint(20, 20));
        drag.SetLeftDown(true);
        drag.SetEventObject(key);
        key->ProcessWindowEvent(drag);
        EXPECT_FALSE(dialog.key1.hot());
        d.hover(11);
        EXPECT_TRUE(dialog.key1.hot());
        d.leave(11);
        EXPECT_FALSE(dialog.key1.hot());
        // hover ends when the focus goes and when the dialog is deactivated
        d.hover(12);
        d.focus(12);
        d.focus(14);
        EXPECT_FALSE(dialog.key2.hot());
        d.hover(12);
        wxActivateEvent off(wxEVT_ACTIVATE, false);
        d.get().GetWindow()->ProcessWindowEvent(off);
        EXPECT_FALSE(dialog.key2.hot());
        d.press(WXK_ESCAPE);
    });
    dialog.DoModal();
}

TEST_F(SkinButtonTest, ClicksDoubleClicksAndKeysReachTheDialog) {
    KeyDialog dialog;
    std::vector<int> commands;
    for (int id : {11, 12, 13}) {
        dialog.map_command(id, [&commands, id] { commands.push_back(id); });
    }
    Script script;
    script.on(60100, [&](Dialog& d) {
        d.click(12);
        EXPECT_EQ(d.get().focused_item(), 12); // the click gave the key the focus
        // a double click: down, up, double click, up: two presses, two clicks
        wxWindow* key = d.get().GetDlgItem(13);
        for (wxEventType type :
             {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_LEFT_UP}) {
            wxMouseEvent event(type);
            event.SetPosition(wxPoint(10, 10));
            event.SetEventObject(key);
            key->ProcessWindowEvent(event);
        }
        // Enter on a focused key is its command; space presses it too
        d.press(WXK_RETURN, 12);
        wxKeyEvent down(wxEVT_KEY_DOWN);
        down.m_keyCode = WXK_SPACE;
        wxKeyEvent up(wxEVT_KEY_UP);
        up.m_keyCode = WXK_SPACE;
        d.get().GetDlgItem(11)->ProcessWindowEvent(down);
        d.get().GetDlgItem(11)->ProcessWindowEvent(up);
        // a release outside the key is no click
        d.press_mouse(12);
        wxMouseEvent away(wxEVT_LEFT_UP);
        away.SetPosition(wxPoint(500, 500));
        away.SetEventObject(d.get().GetDlgItem(12));
        d.get().GetDlgItem(12)->ProcessWindowEvent(away);
        d.press(WXK_ESCAPE);
    });
    dialog.DoModal();
    EXPECT_EQ(commands, (std::vector<int>{12, 13, 13, 12, 11}));
}

TEST_F(SkinButtonTest, DisablingAKeyMovesTheFocusToTheNextTabStop) {
    KeyDialog dialog;
    Script script;
    script.on(60100, [&](Dialog& d) {
        EXPECT_EQ(d.get().focused_item(), 14); // the key does not have the focus
        d.hover(11);
        d.get().enable_item(11, false);
        EXPECT_EQ(d.get().focused_item(), 12);
        EXPECT_FALSE(dialog.key1.hot());
        EXPECT_TRUE(dialog.key1.disabled() || !d.enabled(11));
        // the last tab stop wraps around to the first, past the custom control, which is none
        d.get().enable_item(11, true);
        d.get().GotoDlgCtrl(12);
        d.get().enable_item(14, false);
        d.get().enable_item(13, false);
        EXPECT_EQ(d.get().focused_item(), 11);
        d.press(WXK_ESCAPE);
    });
    dialog.DoModal();
}

TEST_F(SkinButtonTest, ACaptionIsDrawnBesideTheIcon) {
    KeyDialog dialog;
    dialog.on_init = [&](TestDialog&) {
        dialog.set_paint_colour(0xFFFFFF);
        dialog.key3.set_icon(8201, 0); // 19 x 19
        dialog.key3.set_color(CSkinButton::kBackNormal, 0xFFFFFF);
        dialog.key3.set_color(CSkinButton::kTextNormal, 0x0000FF);
        return true;
    };
    Script script;
    script.on(60100, [](Dialog& d) {
        wxImage shot = d.capture();
        wxRect r = d.rect(13);
        d.screenshot("caption");
        // the icon sits 3 pixels from the left, the red caption to its right
        int red = 0;
        for (int y = r.y; y < r.GetBottom(); ++y) {
            for (int x = r.x + 25; x < r.GetRight(); ++x) {
                red += (shot.GetRed(x, y) > 180 && shot.GetGreen(x, y) < 90) ? 1 : 0;
            }
        }
        EXPECT_GT(red, 10);
        wxColour icon(shot.GetRed(r.x + 6, r.y + 23), shot.GetGreen(r.x + 6, r.y + 23),
                      shot.GetBlue(r.x + 6, r.y + 23));
        EXPECT_NE(str(icon), "#FFFFFF");
        d.press(WXK_ESCAPE);
    });
    dialog.DoModal();
}

// Every dialog gets a skin: its row of the table, or the plain one for an id it lacks.
TEST(Skin, ADialogTheTableLacksGetsThePlainSkin) {
    EXPECT_EQ(skin_for(9307).dialog_id, 9307);
    const DialogSkin& plain = skin_for(4711);
    EXPECT_EQ(plain.dialog_id, 0);
    EXPECT_FALSE(plain.window_icon);
    EXPECT_EQ(plain.region_ellipse, 0);
    EXPECT_EQ(plain.paint, kSkinWhite);
    EXPECT_FALSE(plain.hand_cursor);
}

} // namespace
