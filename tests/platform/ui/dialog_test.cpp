// The dialog base of the window layer under a real X server: initialisation, ending,
// destruction, dialog keys, timers and commands, each as the system's dialogs rely on them.

#include <gtest/gtest-spi.h>
#include <memory>
#include <thread>
#include <wx/dialog.h>
#include <wx/control.h>
#include <wx/textctrl.h>

#include "platform/ui/ui.h"
#include "tests/ui/rig/ui_rig.h"
#include "tests/ui/test_dialog.h"

using ui_rig::Dialog;
using ui_rig::gbk;
using ui_rig::Script;
using ui_rig::TestDialog;

namespace {

// 601 label, 602 edit, 603 push button, 604 default push button, 605 multi-line edit that
// wants Enter. 60002 has no default button; in 60003 the default button is disabled.
const char kTemplates[] = R"(
dialog 60001 160 80 style popup,visible font "宋体" 12
    static  601   5  5 90 10 text "标题"
    edit    602   5 20 60 15 style border
    button  603  70 20 25 12 text "三"
    button  604  70 35 25 12 style default text "四"
    edit    605   5 40 60 30 style border,multiline,wantreturn
    button  606 100 20 25 12 text "六"
end
dialog 60002 120 60 style popup font "宋体" 12
    edit    611   5 5 60 15 style border
    button  612  70 5 25 12
end
dialog 60003 120 60 style popup font "宋体" 12
    edit    621   5 5 60 15 style border
    button  622  70 5 25 12 style default,disabled
end
dialog 60004 120 60 style popup font "宋体" 12
    edit    631   5 5 60 15 style border
end
dialog 60005 120 60 style popup,caption,sysmenu,minimizebox font "宋体" 12 caption "助手"
    button  641   5 5 60 15
end
)";

class DialogTest : public ui_rig::TemplateTest {
protected:
    DialogTest() : TemplateTest(kTemplates) {}
};

TEST_F(DialogTest, EndedDuringInitialisationReturnsItsCodeWithoutShowing) {
    TestDialog dialog(60001);
    bool shown = false;
    CString text_in_destroy;
    dialog.on_init = [&](TestDialog& d) {
        d.GetWindow()->Bind(wxEVT_SHOW, [&](wxShowEvent& e) {
            shown = shown || e.IsShown();
            e.Skip();
        });
        d.EndDialog(7);
        return true;
    };
    dialog.on_destroy = [&](TestDialog& d) { text_in_destroy = d.GetDlgItemText(601); };
    EXPECT_EQ(dialog.DoModal(), 7);
    EXPECT_FALSE(shown);
    EXPECT_FALSE(dialog.HasWindow());
    EXPECT_EQ(dialog.events, (std::vector<std::string>{"init", "destroy"}));
    EXPECT_EQ(text_in_destroy, gbk("标题"));
}

TEST_F(DialogTest, ModelessEndedDuringInitialisationNeverShows) {
    TestDialog dialog(60001);
    dialog.on_init = [](TestDialog& d) {
        d.EndDialog(2);
        return true;
    };
    EXPECT_FALSE(dialog.Create(60001));
    EXPECT_FALSE(dialog.HasWindow());
    EXPECT_TRUE(platform::ui::open_dialogs().empty());
    EXPECT_EQ(dialog.events, (std::vector<std::string>{"init", "destroy"}));
    dialog.ShowWindow(SW_SHOW); // harmless on a dialog without window
}

TEST_F(DialogTest, OnDestroyReadsTheDerivedDialogBeforeTheWindowGoes) {
    TestDialog dialog(60001);
    CString typed_at_destroy;
    bool window_at_destroy = false;
    dialog.on_destroy = [&](TestDialog& d) {
        window_at_destroy = d.GetDlgItem(602) != nullptr;
        typed_at_destroy = d.GetDlgItemText(602);
    };
    Script script;
    script.on(60001, [](Dialog& d) {
        d.type(602, gbk("扫码123"));
        d.click(606); // unmapped: nothing happens
        EXPECT_TRUE(d.get().HasWindow());
        d.press(WXK_ESCAPE);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(window_at_destroy);
    EXPECT_EQ(typed_at_destroy, gbk("扫码123"));
    EXPECT_EQ(dialog.events, (std::vector<std::string>{"init", "cancel", "destroy"}));
}

TEST_F(DialogTest, ModelessDialogLosesItsWindowWhenEnded) {
    TestDialog dialog(60001);
    bool destroyed_before_end_returned = false;
    dialog.map_command(603, [&] {
        dialog.EndDialog(5);
        destroyed_before_end_returned =
            !dialog.events.empty() && dialog.events.back() == "destroy" && !dialog.HasWindow();
    });
    ASSERT_TRUE(dialog.Create(60001));
    EXPECT_TRUE(dialog.GetWindow()->IsShown()); // the template is visible
    Script script;
    script.on(60001, [](Dialog& d) { d.click(603); });
    EXPECT_TRUE(script.run());
    EXPECT_TRUE(destroyed_before_end_returned);
    dialog.EndDialog(6); // ending again: nothing
    EXPECT_EQ(std::count(dialog.events.begin(), dialog.events.end(), "destroy"), 1);
}

TEST_F(DialogTest, EndingTwiceIsHarmlessAndTheLaterCodeWins) {
    TestDialog dialog(60001);
    dialog.map_command(603, [&] {
        dialog.EndDialog(3);
        dialog.EndDialog(4);
    });
    Script script;
    script.on(60001, [](Dialog& d) { d.click(603); });
    EXPECT_EQ(dialog.DoModal(), 4);
    dialog.EndDialog(9);
    dialog.DestroyWindow();
    EXPECT_EQ(std::count(dialog.events.begin(), dialog.events.end(), "destroy"), 1);
    // the object can run again
    Script again;
    again.on(60001, [](Dialog& d) { d.press(WXK_ESCAPE); });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST_F(DialogTest, AnOuterDialogEndedWhileAnInnerOneRunsWaitsForIt) {
    TestDialog outer(60001);
    TestDialog inner(60002);
    int inner_result = 0;
    outer.map_command(603, [&] { inner_result = inner.DoModal(); });
    // the inner dialog's button ends the outer dialog first, then the inner one
    inner.map_command(612, [&] {
        outer.EndDialog(8);
        EXPECT_TRUE(inner.HasWindow());
        inner.EndDialog(9);
    });
    Script script;
    script.on(60001, [](Dialog& d) { d.click(603); });
    script.on(60002, [](Dialog& d) { d.click(612); });
    EXPECT_EQ(outer.DoModal(), 8);
    EXPECT_EQ(inner_result, 9);
}

// Enter, Esc and closing, as the Windows dialog manager routes them.
struct KeyCase {
    const char* name;
    int dialog;
    int key;                    // wx key code
    int focus;                  // control with the focus, 0 for the dialog
    bool ignore;                // OnOK and OnCancel do nothing
    const char* expected_event; // the command that arrived ("603", "ok", "cancel", "")
    int expected_result;        // 0: still open (the rig then closes it)
};

const KeyCase kKeyCases[] = {
    // Enter on a focused push button is its command, not the default button's
    {"EnterOnFocusedButton", 60001, WXK_RETURN, 603, false, "603", 0},
    // Enter in an edit goes to the default push button
    {"EnterInEditUsesDefaultButton", 60001, WXK_RETURN, 602, false, "604", 0},
    {"KeypadEnterLikeEnter", 60001, WXK_NUMPAD_ENTER, 602, false, "604", 0},
    // no default button: IDOK, which OnOK ends with
    {"EnterWithoutDefaultIsIdok", 60002, WXK_RETURN, 611, false, "ok", IDOK},
    // a disabled default button takes nothing
    {"EnterWithDisabledDefaultDoesNothing", 60003, WXK_RETURN, 621, false, "", 0},
    // a multi-line edit that wants Enter keeps it
    {"EnterInWantReturnEditStaysThere", 60001, WXK_RETURN, 605, false, "", 0},
    {"EscapeIsIdcancel", 60001, WXK_ESCAPE, 602, false, "cancel", IDCANCEL},
    {"EscapeOnButtonIsIdcancel", 60002, WXK_ESCAPE, 612, false, "cancel", IDCANCEL},
    // a dialog that ignores Enter and Esc stays open
    {"IgnoredEnter", 60002, WXK_RETURN, 611, true, "ok", 0},
    {"IgnoredEscape", 60002, WXK_ESCAPE, 611, true, "cancel", 0},
};

// The row by its name in test listings.
void PrintTo(const KeyCase& row, std::ostream* out) {
    *out << row.name;
}

class DialogKeyTest : public DialogTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(DialogKeyTest, RoutesTheKey) {
    const KeyCase& row = GetParam();
    TestDialog dialog(row.dialog);
    dialog.ignore_ok = row.ignore;
    dialog.ignore_cancel = row.ignore;
    std::vector<std::string> commands;
    for (int id : {603, 604, 606, 612, 622}) {
        dialog.map_command(id, [&commands, id] { commands.push_back(std::to_string(id)); });
    }
    bool still_open = false;
    Script script;
    script.on(row.dialog, [&](Dialog& d) {
        d.press(row.key, row.focus);
        still_open = d.get().HasWindow() && !platform::ui::DialogProbe::ending(d.get());
        if (still_open) {
            d.get().EndDialog(0);
        }
    });
    int result = dialog.DoModal();
    std::string arrived = !commands.empty() ? commands.front() : "";
    for (const std::string& e : dialog.events) {
        if (arrived.empty() && (e == "ok" || e == "cancel")) {
            arrived = e;
        }
    }
    EXPECT_EQ(arrived, row.expected_event);
    EXPECT_EQ(still_open, row.expected_result == 0);
    EXPECT_EQ(result, row.expected_result);
}

INSTANTIATE_TEST_SUITE_P(Keys, DialogKeyTest, ::testing::ValuesIn(kKeyCases),
                         [](const ::testing::TestParamInfo<KeyCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(DialogTest, ClosingTheWindowIsIdcancel) {
    TestDialog dialog(60001);
    Script script;
    script.on(60001, [](Dialog& d) { d.get().GetWindow()->Close(); });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.events, (std::vector<std::string>{"init", "cancel", "destroy"}));
}

TEST_F(DialogTest, KeysGoFirstToTheDialogWithWindowsKeyCodes) {
    TestDialog dialog(60004);
    std::vector<std::pair<int, int>> seen;
    dialog.on_key = [&](TestDialog&, int vk, int focus) {
        seen.emplace_back(vk, focus);
        return vk != 'Q'; // Q goes on; the rest is consumed
    };
    Script script;
    script.on(60004, [](Dialog& d) {
        d.press(WXK_NUMPAD5, 631);
        d.press(WXK_NUMPAD_DECIMAL, 631);
        d.press(WXK_BACK, 631);
        d.press('q', 631);
        d.press(WXK_RETURN, 631); // consumed: the dialog stays open
        EXPECT_TRUE(d.get().HasWindow());
        d.get().EndDialog(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    using platform::ui::VK_BACK;
    using platform::ui::VK_DECIMAL;
    using platform::ui::VK_NUMPAD0;
    using platform::ui::VK_RETURN;
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{VK_NUMPAD0 + 5, 631},
                                                      {VK_DECIMAL, 631},
                                                      {VK_BACK, 631},
                                                      {'Q', 631},
                                                      {VK_RETURN, 631}}));
    EXPECT_EQ(dialog.events, (std::vector<std::string>{"init", "destroy"}));
}

TEST_F(DialogTest, TimerTicksAreInjectedWithoutWaiting) {
    TestDialog dialog(60001);
    dialog.on_init = [](TestDialog& d) {
        EXPECT_TRUE(d.SetTimer(1001, 2000));
        EXPECT_TRUE(d.SetTimer(0, 20000)); // id 0 is a timer like any other
        return true;
    };
    dialog.on_timer = [](TestDialog& d, int id) {
        if (id == 0) {
            d.KillTimer(0); // stopping a timer inside its own tick
        }
    };
    auto started = std::chrono::steady_clock::now();
    Script script;
    script.on(60001, [](Dialog& d) {
        EXPECT_TRUE(d.tick(1001));
        EXPECT_TRUE(d.tick(1001));
        EXPECT_TRUE(d.tick(0));
        EXPECT_FALSE(d.tick(0));    // stopped by its tick
        EXPECT_FALSE(d.tick(1002)); // never set
        EXPECT_TRUE(d.get().KillTimer(1001));
        EXPECT_FALSE(d.get().KillTimer(1001));
        EXPECT_FALSE(d.tick(1001));
        d.press(WXK_ESCAPE);
    });
    dialog.DoModal();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    EXPECT_EQ(dialog.events, (std::vector<std::string>{"init", "timer 1001", "timer 1001",
                                                       "timer 0", "cancel", "destroy"}));
    EXPECT_FALSE(dialog.SetTimer(1001, 10)); // no window: no timer
}

TEST_F(DialogTest, RealTimerTicksInsideTheModalLoopAndStopWithTheWindow) {
    TestDialog dialog(60001);
    int ticks = 0;
    dialog.on_init = [](TestDialog& d) { return d.SetTimer(7, 15); };
    dialog.on_timer = [&](TestDialog& d, int) {
        if (++ticks == 3) {
            d.EndDialog(IDOK);
        }
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(ticks, 3);
    ui_rig::pump_until([] { return false; }, 60);
    EXPECT_EQ(ticks, 3);
}

// A worker thread tells its dialog that it has finished (the assistant's payment run).
TEST_F(DialogTest, MessagesPostedFromAnotherThreadArriveOnTheUiThread) {
    TestDialog dialog(60001);
    std::thread worker;
    std::thread::id handled_on;
    long code = -1;
    dialog.on_init = [&](TestDialog& d) {
        worker = std::thread([&d] { EXPECT_TRUE(d.PostMessage(0x0400 + 1000, 0, 7)); });
        return true;
    };
    dialog.on_message = [&](TestDialog& d, unsigned message, long wparam, long lparam) {
        handled_on = std::this_thread::get_id();
        EXPECT_EQ(message, 0x0400u + 1000);
        EXPECT_EQ(wparam, 0);
        code = lparam;
        d.EndDialog(IDOK);
    };
    Script watchdog(3000); // no steps: it only ends a dialog that stays open too long
    EXPECT_EQ(dialog.DoModal(), IDOK);
    worker.join();
    EXPECT_EQ(code, 7);
    EXPECT_EQ(handled_on, std::this_thread::get_id());
    // a window that has gone takes no more messages
    EXPECT_FALSE(dialog.PostMessage(0x0400 + 1000, 0, 1));
    ui_rig::pump_until([] { return false; }, 50);
    EXPECT_EQ(std::count(dialog.events.begin(), dialog.events.end(), "message 2024"), 1);
}

TEST_F(DialogTest, TextsAreGbkAtTheSurfaceAndCjkOnScreen) {
    TestDialog dialog(60001);
    dialog.on_init = [](TestDialog& d) {
        d.SetDlgItemText(601, gbk("订单积分检查失败"));
        d.SetWindowText(gbk("收银"));
        return true;
    };
    int changes = 0;
    dialog.map_change(602, [&] { ++changes; });
    Script script;
    script.on(60001, [&](Dialog& d) {
        auto* label = dynamic_cast<wxControl*>(d.get().GetDlgItem(601));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->GetLabel().utf8_string(), "订单积分检查失败");
        EXPECT_EQ(d.text(601), gbk("订单积分检查失败"));
        EXPECT_EQ(d.get().GetWindow()->GetLabel().utf8_string(), "收银");
        d.set_text(602, gbk("中文A"));
        EXPECT_EQ(changes, 1);
        d.type(602, gbk("乙"));
        EXPECT_EQ(d.text(602), gbk("中文A乙"));
        EXPECT_EQ(changes, 2);
        d.screenshot("cjk texts");
        d.press(WXK_ESCAPE);
    });
    dialog.DoModal();
}

TEST_F(DialogTest, FirstTabStopGetsTheFocusOnceShown) {
    TestDialog dialog(60001);
    Script script;
    script.on(60001, [](Dialog& d) {
        EXPECT_EQ(d.get().focused_item(), 602);
        d.press(WXK_RETURN); // Enter where the focus is: the edit, so the default button
        d.press(WXK_ESCAPE);
    });
    std::vector<std::string> commands;
    dialog.map_command(604, [&] { commands.push_back("604"); });
    dialog.DoModal();
    EXPECT_EQ(commands, std::vector<std::string>{"604"});
}

TEST_F(DialogTest, DialogPlacedByInitialisationKeepsItsFocus) {
    TestDialog dialog(60001);
    dialog.on_init = [](TestDialog& d) {
        d.GotoDlgCtrl(606);
        return false;
    };
    Script script;
    script.on(60001, [](Dialog& d) {
        EXPECT_EQ(d.get().focused_item(), 606);
        d.press(WXK_ESCAPE);
    });
    dialog.DoModal();
}

TEST_F(DialogTest, ABoxWithoutParentIsOwnedByTheTopDialog) {
    TestDialog outer(60001);
    TestDialog inner(60002, nullptr);
    wxWindow* owner = nullptr;
    wxWindow* outer_window = nullptr;
    outer.map_command(603, [&] { inner.DoModal(); });
    Script script;
    script.on(60001, [&](Dialog& d) {
        outer_window = d.get().GetWindow();
        d.click(603);
    });
    script.on(60002, [&](Dialog& d) {
        owner = d.get().GetWindow()->GetParent();
        EXPECT_EQ(platform::ui::top_dialog(), &inner);
        d.press(WXK_ESCAPE);
    });
    script.on(60001, [](Dialog& d) { d.press(WXK_ESCAPE); });
    outer.DoModal();
    EXPECT_NE(owner, nullptr);
    EXPECT_EQ(owner, outer_window);
}

// The parent a dialog was given tells an ownerless one from one over another dialog, although
// both windows are owned by that dialog.
TEST_F(DialogTest, ADialogTellsTheParentItWasGiven) {
    TestDialog outer(60001);
    TestDialog ownerless(60002, nullptr);
    std::unique_ptr<TestDialog> over_outer;
    wxWindow* outer_window = nullptr;
    std::vector<wxWindow*> given;
    std::vector<wxWindow*> owners;
    outer.map_command(603, [&] {
        ownerless.DoModal();
        over_outer = std::make_unique<TestDialog>(60002, outer.GetWindow());
        over_outer->DoModal();
    });
    Script script;
    script.on(60001, [&](Dialog& d) {
        outer_window = d.get().GetWindow();
        EXPECT_EQ(d.get().given_parent(), nullptr);
        d.click(603);
    });
    for (int i = 0; i < 2; ++i) {
        script.on(60002, [&](Dialog& d) {
            given.push_back(d.get().given_parent());
            owners.push_back(d.get().GetWindow()->GetParent());
            d.press(WXK_ESCAPE);
        });
    }
    script.on(60001, [](Dialog& d) { d.press(WXK_ESCAPE); });
    outer.DoModal();
    ASSERT_NE(outer_window, nullptr);
    EXPECT_EQ(given, (std::vector<wxWindow*>{nullptr, outer_window}));
    EXPECT_EQ(owners, (std::vector<wxWindow*>{outer_window, outer_window}));
}

// A script whose dialog never comes up fails the test once, with a screenshot, and cancels
// the open dialog, so a broken test ends instead of hanging.
TEST_F(DialogTest, TheRigGivesUpOnADialogThatNeverComes) {
    TestDialog dialog(60001);
    int result = 0;
    EXPECT_NONFATAL_FAILURE(
        {
            Script script(300);
            script.on(60002, [](Dialog&) {});
            result = dialog.DoModal();
        },
        "no dialog 60002 came up within 300 ms (top dialog: 60001)");
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_FALSE(dialog.HasWindow());
}

// The assistant's main dialogs have a caption: they keep their frame, take no region.
TEST_F(DialogTest, ACaptionedDialogKeepsItsFrame) {
    TestDialog dialog(60005);
    dialog.on_init = [](TestDialog& d) {
        d.set_rounded_region(30); // ignored: no wx assertion
        return true;
    };
    Script script;
    script.on(60005, [](Dialog& d) {
        wxWindow* window = d.get().GetWindow();
        EXPECT_TRUE(window->HasFlag(wxCAPTION));
        EXPECT_TRUE(window->HasFlag(wxMINIMIZE_BOX));
        EXPECT_FALSE(window->HasFlag(wxFRAME_SHAPED));
        EXPECT_EQ(window->GetLabel().utf8_string(), "助手");
        d.get().GetWindow()->Close();
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST_F(DialogTest, UnknownTemplateFailsCleanly) {
    TestDialog dialog(60999);
    EXPECT_EQ(dialog.DoModal(), kDialogFailed);
    EXPECT_NE(dialog.last_error().find("60999"), std::string::npos);
    EXPECT_TRUE(dialog.events.empty());
}

TEST_F(DialogTest, ScreenWidthChoosesTheLayout) {
    EXPECT_EQ(platform::ui::screen_width(), ui_rig::small_screen() ? 1000 : 1280);
    EXPECT_EQ(platform::ui::is_large_screen(), !ui_rig::small_screen());
}

} // namespace
