// The layer's controls and painting on screen: pictures with windows of their own, the
// dialog's background and region, edits at their template height, UI-thread animation, and
// what the layer does for every owner-drawn key.

#include <dlfcn.h>
#include <thread>
#include <wx/dialog.h>
#include <wx/textctrl.h>

#include "platform/ui/ui.h"
#include "tests/ui/rig/ui_rig.h"
#include "tests/ui/test_dialog.h"

using ui_rig::Dialog;
using ui_rig::gbk;
using ui_rig::Script;
using ui_rig::TestDialog;

namespace {

// Sizes are in dialog units, which come to 2 pixels each here, so dialog 60010 is 374 by 404
// pixels. Its three pictures differ on purpose: 6101 has the notify style, 6102 has not, and 6103
// has it but starts hidden. 60012 holds two keys and an edit for the focus test, and 60011 three
// edits of rising height.
const char kTemplates[] = R"(
dialog 60010 187 202 style popup,visible font "宋体" 12
    picture -1     0   0 187 202 bitmap 9502
    picture 6101  76  27  36  36 style notify bitmap 9105
    picture 6102  20  27  36  36 bitmap 9106
    picture 6103 130  27  28  32 style notify,blackframe,hidden
    static  6104  17  70 153  22 style center text "交易失败"
    button  1     64 162  60  23 style default
end
dialog 60012 120 60 style popup font "宋体" 12
    button  6121   5  5 40 15
    button  6122  50  5 40 15
    edit    6123   5 25 100 14 style border
end
dialog 60011 120 80 style popup font "宋体" 12
    edit    6111   5  5 100 14 style border
    edit    6112   5 25 100 15 style border
    edit    6113   5 45 100 18 style border
end
)";

class WidgetTest : public ui_rig::TemplateTest {
protected:
    WidgetTest() : TemplateTest(kTemplates) {}
};

// Each channel is compared on its own and alpha is left out, so a colour passes only if none of
// the three is further off than the tolerance.
bool near(const wxColour& a, const wxColour& b, int tolerance = 3) {
    return std::abs(a.Red() - b.Red()) <= tolerance &&
           std::abs(a.Green() - b.Green()) <= tolerance &&
           std::abs(a.Blue() - b.Blue()) <= tolerance;
}

std::string str(const wxColour& c) {
    // This syntax gives #RRGGBB, so colours can be compared with readable text and a failure
    // prints both values.
    return c.GetAsString(wxC2S_HTML_SYNTAX).utf8_string();
}

TEST_F(WidgetTest, PicturesReportClicksOnlyWithTheNotifyStyle) {
    TestDialog dialog(60010);
    std::vector<int> clicks;
    // All three pictures get a handler, the silent one too, so a missing click from 6102 can only
    // come from its missing style.
    for (int id : {6101, 6102, 6103}) {
        // The id is captured by value because the loop variable is gone by the time a click
        // arrives.
        dialog.map_command(id, [&clicks, id] { clicks.push_back(id); });
    }
    Script script;
    // DoModal blocks until the dialog ends, so the steps run from inside it, and the last one
    // presses Escape to let it return.
    script.on(60010, [&](Dialog& d) {
        d.click(6101);
        d.click(6102);
        EXPECT_FALSE(d.visible(6103));
        d.get().show_item(6103, true);
        EXPECT_TRUE(d.visible(6103));
        d.click(6103);
        d.press(WXK_ESCAPE);
    });
    dialog.DoModal();
    // The list proves the order as well as the choice: 6102 was clicked between the other two and
    // left no trace.
    EXPECT_EQ(clicks, (std::vector<int>{6101, 6103}));
}

TEST_F(WidgetTest, PictureKeysHaveWindowsOfTheirOwn) {
    // The real pointer moves over the picture: only a control with its own window gets
    // the enter event from GTK (wxStaticBitmap would not).
    TestDialog dialog(60010);
    bool entered = false;
    Script script;
    script.on(60010, [&](Dialog& d) {
        wxWindow* picture = d.get().GetDlgItem(6101);
        picture->Bind(wxEVT_ENTER_WINDOW, [&](wxMouseEvent& e) {
            entered = true;
            // Without Skip the event would end here and the picture's own handling of it would not
            // run.
            e.Skip();
        });
        // The picture is 36 units or 72 pixels wide and high, so a point 18 pixels in from its
        // corner lies well inside.
        wxPoint centre = picture->GetScreenRect().GetPosition() + wxPoint(18, 18);
        // The pointer first goes to the corner of the screen. If it already stood on the picture,
        // the next move would cross no border and bring no enter event.
        ui_rig::move_pointer(wxPoint(1, 1));
        ui_rig::move_pointer(centre);
        // The event comes from the X server through the event loop, so the loop has to run until
        // it arrives, for 2000 ms at most.
        EXPECT_TRUE(ui_rig::pump_until([&] { return entered; }, 2000));
        d.press(WXK_ESCAPE);
    });
    dialog.DoModal();
}

TEST_F(WidgetTest, PaintsColourBackgroundRegionAndLabelsOverThem) {
    TestDialog dialog(60010);
    dialog.on_init = [](TestDialog& d) {
        d.set_paint_colour(0xFFFFFF);
        d.set_rounded_region(30);
        return true;
    };
    dialog.on_paint = [](wxDC& dc) {
        // the failure box draws its line so, over the background
        dc.SetPen(wxPen(platform::ui::colour_from_colorref(0xE5E5E5), 2));
        dc.DrawLine(25, 210, 334, 210);
    };
    // The bitmap is as large as the dialog, 374 by 404 pixels, so a point in the screenshot can be
    // compared with the same point here without scaling or offset.
    wxImage background = platform::ui::load_bitmap(9502).ConvertToImage();
    Script script;
    script.on(60010, [&](Dialog& d) {
        wxImage shot = d.capture();
        d.screenshot("background");
        auto at = [&](int x, int y) {
            return wxColour(shot.GetRed(x, y), shot.GetGreen(x, y), shot.GetBlue(x, y));
        };
        // outside the rounded corner: the black root window of the X server
        EXPECT_EQ(str(at(0, 0)), "#000000");
        // This is the last pixel of the dialog, the corner opposite to 0,0, so the region is
        // checked at both ends.
        EXPECT_EQ(str(at(373, 403)), "#000000");
        // the background bitmap where it has its shadow and where it is the white card
        for (wxPoint p : {wxPoint(2, 200), wxPoint(187, 300), wxPoint(370, 300)}) {
            wxColour expected(background.GetRed(p.x, p.y), background.GetGreen(p.x, p.y),
                              background.GetBlue(p.x, p.y));
            EXPECT_TRUE(near(at(p.x, p.y), expected))
                << p.x << "," << p.y << ": " << str(at(p.x, p.y)) << " not " << str(expected);
        }
        // The line runs from x 25 to 334 at y 210, so this point is on it. Finding its grey here
        // shows that the paint hook ran after the background was drawn.
        EXPECT_TRUE(near(at(100, 210), wxColour(0xE5, 0xE5, 0xE5)));
        // the label's text is drawn over the background
        wxRect label = d.rect(6104);
        // Exact glyph pixels depend on the font rendering, so the test only counts dark ones. By
        // the template the label covers y 140 to 184, so the line drawn at 210 adds nothing to the
        // count.
        int dark = 0;
        for (int y = label.y; y < label.GetBottom(); ++y) {
            for (int x = label.x; x < label.GetRight(); ++x) {
                dark += shot.GetRed(x, y) < 128 ? 1 : 0;
            }
        }
        EXPECT_GT(dark, 20);
        // the picture keeps its bitmap: the green tick's circle
        wxRect tick = d.rect(6101);
        EXPECT_TRUE(near(at(tick.x + 12, tick.y + 36), wxColour(0x3F, 0xBA, 0x15), 10))
            << str(at(tick.x + 12, tick.y + 36));
        d.press(WXK_ESCAPE);
    });
    dialog.DoModal();
}

TEST_F(WidgetTest, PaintedLogoFramesShowWhatTheHookDraws) {
    TestDialog dialog(60010);
    dialog.on_init = [](TestDialog& d) {
        // The template hides 6103, and a hidden control would not be painted.
        d.show_item(6103, true);
        // GetDlgItem returns a plain window, and the paint hook exists only on the layer's picture
        // class.
        auto* frame = dynamic_cast<platform::ui::PictureCtrl*>(d.GetDlgItem(6103));
        frame->set_paint_hook([](wxDC& dc, const wxSize& size) {
            dc.SetBrush(*wxRED_BRUSH);
            dc.SetPen(*wxTRANSPARENT_PEN);
            // Starting at 2,2 and taking 4 off both sizes leaves a border of 2 pixels free on
            // every side, so the red cannot cover the black frame.
            dc.DrawRectangle(wxRect(wxPoint(2, 2), size - wxSize(4, 4)));
        });
        return true;
    };
    Script script;
    script.on(60010, [](Dialog& d) {
        wxRect frame = d.rect(6103);
        EXPECT_EQ(str(d.pixel(frame.x, frame.y + 10)), "#000000"); // the black frame
        // The frame is 28 by 32 units or 56 by 64 pixels, so this point is well inside the red
        // area.
        EXPECT_EQ(str(d.pixel(frame.x + 20, frame.y + 30)), "#FF0000");
        d.press(WXK_ESCAPE);
    });
    dialog.DoModal();
}

// GTK's own minimum height of a widget.
int gtk_minimum_height(wxWindow* window) {
    using Fn = void (*)(void*, int*, int*);
    // GTK is already loaded along with wx, so the function is looked up in the running process and
    // the test needs no GTK header. The type written above must match the real signature, as
    // nothing checks the cast.
    auto fn = reinterpret_cast<Fn>(dlsym(RTLD_DEFAULT, "gtk_widget_get_preferred_height"));
    // If the symbol is not found, -1 is returned, and the caller's check for a minimum above zero
    // fails instead of passing unnoticed.
    int minimum = -1, natural = -1;
    if (fn) {
        fn(window->GetHandle(), &minimum, &natural);
    }
    return minimum;
}

TEST_F(WidgetTest, EditsTakeTheirTemplateHeight) {
    TestDialog dialog(60011);
    dialog.on_init = [](TestDialog& d) {
        for (int id : {6111, 6112, 6113}) {
            // The larger font is set on purpose: 160 tenths are 21 pixels at 96 dpi, which must
            // still fit into the lowest edit of 28 pixels.
            d.GetDlgItem(id)->SetFont(platform::ui::point_font(160, gbk("微软雅黑")));
        }
        return true;
    };
    Script script;
    script.on(60011, [](Dialog& d) {
        // a plain GTK entry for comparison
        auto* plain =
            new wxTextCtrl(d.get().GetWindow(), wxID_ANY, "", wxPoint(5, 130), wxSize(200, 30));
        ui_rig::settle();
        // This value is only printed for comparison and nothing is checked against it, since it
        // depends on the GTK theme.
        std::printf("plain GTK entry: minimum height %d\n", gtk_minimum_height(plain));
        // The heights are twice the template's units: 14, 15 and 18 give 28, 30 and 36.
        for (auto [id, height] : {std::pair{6111, 28}, {6112, 30}, {6113, 36}}) {
            SCOPED_TRACE(id);
            wxWindow* edit = d.get().GetDlgItem(id);
            EXPECT_EQ(edit->GetSize().y, height);
            int minimum = gtk_minimum_height(edit);
            EXPECT_GT(minimum, 0);
            // GTK does not give a widget less than its minimum height, so the size set above lasts
            // only if the minimum is no larger.
            EXPECT_LE(minimum, height);
        }
        d.set_text(6111, gbk("6222020200112233"));
        d.screenshot("edits");
        d.press(WXK_ESCAPE);
    });
    dialog.DoModal();
}

TEST_F(WidgetTest, AnimationStepsOnTheUiThread) {
    TestDialog dialog(60010);
    const wxColour frames[] = {*wxRED, *wxGREEN, *wxBLUE};
    std::vector<std::thread::id> threads;
    size_t frame = 0;
    // The pointer is null until on_init has found the control, and show_next uses it unchecked, so
    // the timer may only be started after that.
    platform::ui::PictureCtrl* picture = nullptr;
    auto show_next = [&] {
        threads.push_back(std::this_thread::get_id());
        wxImage image(36, 36);
        image.SetRGB(wxRect(0, 0, 36, 36), frames[frame % 3].Red(), frames[frame % 3].Green(),
                     frames[frame % 3].Blue());
        picture->set_bitmap(wxBitmap(image));
        ++frame;
    };
    platform::ui::UiTimer timer(show_next);
    dialog.on_init = [&](TestDialog& d) {
        picture = dynamic_cast<platform::ui::PictureCtrl*>(d.GetDlgItem(6102));
        // At 100 seconds the timer does not fire by itself while the steps run, so the script can
        // advance the frames one at a time.
        return timer.start(100000);
    };
    Script script;
    script.on(60010, [&](Dialog& d) {
        wxRect r = d.rect(6102);
        for (int i = 0; i < 3; ++i) {
            // One tick runs the step exactly once, so after tick i the picture has to show
            // frames[i].
            EXPECT_TRUE(platform::ui::DialogProbe::tick(timer));
            EXPECT_EQ(str(d.pixel(r.x + 18, r.y + 18)), str(frames[i]));
        }
        // and at its own pace
        timer.start(10);
        // Three steps were made by hand, so reaching 8 takes at least five more that the timer
        // made by itself.
        EXPECT_TRUE(ui_rig::pump_until([&] { return frame >= 8; }, 3000));
        timer.stop();
        // A stopped timer refuses the tick, so no step can run after stop.
        EXPECT_FALSE(platform::ui::DialogProbe::tick(timer));
        d.press(WXK_ESCAPE);
    });
    dialog.DoModal();
    ASSERT_FALSE(threads.empty());
    for (std::thread::id id : threads) {
        // The test body runs on the UI thread, so a step made on a worker thread would show
        // another id here.
        EXPECT_EQ(id, std::this_thread::get_id());
    }
}

// A key of the layer with no look of its own: it only counts what it heard.
class PlainKey : public platform::ui::BoundControl {
public:
    class Window : public platform::ui::OwnerDrawnKey {
    public:
        using OwnerDrawnKey::OwnerDrawnKey;
        int changes = 0;

    private:
        void paint(wxDC& dc, const wxRect& rect) override { dc.DrawRectangle(rect); }
        void state_changed() override {
            ++changes;
            // The base class is still called, so counting does not take away what the layer does
            // on a change.
            OwnerDrawnKey::state_changed();
        }
    };

    wxWindow* create_window(wxWindow* parent, const platform::ui::ControlTemplate& control,
                            const wxRect& rect) override {
        // The window belongs to its wx parent, which deletes it. The pointer kept here is only for
        // looking at it, and window_destroyed clears it so that it does not dangle.
        window = new Window(parent, control.id, rect, wxString());
        return window;
    }
    void window_destroyed() override { window = nullptr; }

    Window* window = nullptr;
};

// The layer, not the key's look, makes a press: held by the mouse (captured until it goes
// up) or by the space bar, shown while held, a command once released over the key; and a
// disabled key hands the focus to the next tab stop.
TEST_F(WidgetTest, OwnerDrawnKeysPressClickAndHandTheFocusOn) {
    TestDialog dialog(60012);
    PlainKey first, second;
    // Binding comes before DoModal, because the windows are created with the dialog and the layer
    // has to know by then to ask PlainKey for them.
    dialog.bind_control(6121, first);
    dialog.bind_control(6122, second);
    std::vector<int> commands;
    dialog.map_command(6121, [&] { commands.push_back(6121); });
    dialog.map_command(6122, [&] { commands.push_back(6122); });
    Script script;
    script.on(60012, [&](Dialog& d) {
        PlainKey::Window* key = first.window;
        ASSERT_NE(key, nullptr);
        // The events are handed straight to the key, so the real pointer does not matter, and a
        // release can be placed anywhere.
        auto mouse = [&](wxEventType type, wxPoint at) {
            wxMouseEvent event(type);
            event.SetPosition(at);
            event.SetEventObject(key);
            key->ProcessWindowEvent(event);
        };
        mouse(wxEVT_LEFT_DOWN, wxPoint(5, 5));
        EXPECT_TRUE(key->pressed());
        EXPECT_TRUE(key->HasCapture());
        mouse(wxEVT_LEFT_UP, wxPoint(5, 5));
        EXPECT_FALSE(key->pressed());
        EXPECT_FALSE(key->HasCapture());
        // released away from the key: no command
        mouse(wxEVT_LEFT_DOWN, wxPoint(5, 5));
        // The key is 40 by 15 units or 80 by 30 pixels, so this point is far outside. The key
        // still has to end the press, but must not send its command.
        mouse(wxEVT_LEFT_UP, wxPoint(500, 500));
        for (wxEventType type : {wxEVT_KEY_DOWN, wxEVT_KEY_UP}) {
            wxKeyEvent space(type);
            space.m_keyCode = WXK_SPACE;
            key->ProcessWindowEvent(space);
            // The key is pressed after the first event of the loop and released after the second,
            // which brings its second command.
            EXPECT_EQ(key->pressed(), type == wxEVT_KEY_DOWN);
        }
        EXPECT_GT(key->changes, 0);
        // The focus has to be on the key first, since disabling a key without focus would have
        // nothing to hand on.
        d.focus(6121);
        d.get().enable_item(6121, false);
        EXPECT_EQ(d.get().focused_item(), 6122);
        d.press(WXK_ESCAPE);
    });
    dialog.DoModal();
    // The two commands are the mouse click and the space bar. The release outside and the change
    // of focus add none, and 6122 only receives the focus.
    EXPECT_EQ(commands, (std::vector<int>{6121, 6121}));
}

} // namespace
