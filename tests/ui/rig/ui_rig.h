#pragma once
// The window test rig: real dialogs in process, on a private X server, driven by wx events.
//
//   class MyTest : public ui_rig::UiTest {};          // the framework runs in SetUp
//   TEST_F(MyTest, Box) {
//       ui_rig::Script script;
//       script.on(9307, [](ui_rig::Dialog& box) {     // once 9307 is the top dialog
//           EXPECT_EQ(box.text(9309), ui_rig::gbk("配置错误"));
//           box.screenshot("message box");
//           box.click(IDOK);
//       });
//       show_message_box(...);                          // returns once the step closed it
//   }
//
// Steps run inside the modal loops of the dialogs, in order, each once a dialog of its
// template is the top shown dialog; a step may open further dialogs whose steps follow.
// A step that does not find its dialog within the script's time limit fails the test with
// a screenshot, and the rig then cancels every open dialog so that the test ends.
//
// Screens: each test process starts its own Xvfb (1280 x 800, or 1000 x 700 when
// VEMTORA_UI_SCREEN is "small"; the CTest copies of the tests with the suffix ".small" set
// it), so parallel tests never cover each other's windows. Each CTest copy also names its
// screen on the command line (--vemtora_ui_screen=small|large), and a test that finds
// itself on the other screen fails in SetUp. VEMTORA_UI_DISPLAY names an X
// display to use instead. Screenshots go to build/<kind>/tests/screenshots/, one for each
// failed check while the rig runs and wherever a test asks.

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/image.h>

#include "platform/cstring.h"
#include "platform/ui/dialog.h"

namespace ui_rig {

// The GBK form of a UTF-8 literal: the texts dialogs hold.
CString gbk(const char* utf8);
// The UTF-8 form of a GBK text, for messages.
std::string utf8(const CString& gbk_text);

// "small" when the tests run on the 1000 x 700 screen.
bool small_screen();
// The X display the rig started or was given, e.g. ":3"; empty before ensure_ui.
std::string display_name();

// Starts another private X server (for a program under test that needs a screen of its
// own); it ends with this process. False (error says why) when Xvfb does not start.
bool start_x_server(int width, int height, std::string& display, std::string& error);

// Starts the X server and the framework once per process; a failure says why.
::testing::AssertionResult ensure_ui();

class UiTest : public ::testing::Test {
protected:
    void SetUp() override;
    // Cancels dialogs a failed test left open.
    void TearDown() override;
};

// A window test whose dialogs come from a template text of its own, read into the layer
// once per process before the first case that needs it; a text that does not read fails
// every case with the reader's error.
//
//   class MyTest : public ui_rig::TemplateTest {
//   protected:
//       MyTest() : TemplateTest(kTemplates) {}
//   };
class TemplateTest : public UiTest {
protected:
    explicit TemplateTest(const char* templates) : templates_(templates) {}
    void SetUp() override;

private:
    const char* templates_;
};

// Processes what is pending and lets GTK paint, for about a frame or two.
void settle();
// Processes events until done() holds or the time is up; true when done() held.
bool pump_until(const std::function<bool()>& done, int timeout_ms = 5000);

// Moves the real pointer of the X server to a screen point (GTK sees the motion).
void move_pointer(const wxPoint& screen_point);

// What the screen shows in a rectangle (screen pixels).
wxImage capture_screen(const wxRect& rect);
// Saves a PNG named after the running test and name; returns its path.
std::string save_png(const wxImage& image, const std::string& name);

// A handle on an open dialog for the steps of a script.
class Dialog {
public:
    explicit Dialog(CDialog& dialog) : dialog_(dialog) {}
    CDialog& get() { return dialog_; }
    int id() const { return dialog_.template_id(); }

    CString text(int control) const { return dialog_.GetDlgItemText(control); }
    // Sets an edit's text at once (one change notification).
    void set_text(int control, const CString& text);
    // Types text character by character at the end of an edit (a change notification each).
    void type(int control, const CString& text);
    // Inserts text at the end of an edit in one piece, as a paste does (one change
    // notification for the insertion).
    void paste(int control, const CString& text);
    bool visible(int control) const { return dialog_.item_visible(control); }
    bool enabled(int control) const { return dialog_.item_enabled(control); }

    // A left click: a command for native buttons and radio buttons, the mouse going down
    // and up over the middle of the control for our own windows. Fails on a control the
    // user could not click (missing, hidden, disabled).
    void click(int control);
    // The mouse enters (moves over) or leaves a control.
    void hover(int control);
    void leave(int control);
    // The left button goes down over a control and stays there (no release).
    void press_mouse(int control);
    void release_mouse(int control);
    // A key goes down (a wx key code: WXK_RETURN, WXK_ESCAPE, WXK_NUMPAD5, 'A'), with the
    // focus on control (0: where the focus is): the dialog sees it first, and a key it lets
    // through goes down in the focused window.
    void press(int key_code, int focus_control = 0);
    void focus(int control);

    // The dialog's timer handler at once, as if the period had passed; false when the
    // dialog has no such timer running.
    bool tick(int timer);
    bool timer_running(int timer) const;

    // The dialog as the screen shows it now, and one pixel of it (client coordinates).
    wxImage capture() const;
    wxColour pixel(int x, int y) const;
    // A screenshot of the dialog; returns the file's path.
    std::string screenshot(const std::string& name) const;
    // The control's rectangle in the dialog's client coordinates.
    wxRect rect(int control) const;
    // The shown text statics whose text the screen shows cut: the ink the screen shows in
    // the control (the control captured with and without its text) falls short of the ink
    // of the same text drawn whole with the control's font. One line for each, naming the
    // control, its text and what is missing; empty when every text shows whole.
    std::vector<std::string> cut_texts() const;

private:
    CDialog& dialog_;
};

class Script {
public:
    explicit Script(int timeout_ms = 5000);
    // Fails the test when a step never ran.
    ~Script();
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    Script& on(int template_id, std::function<void(Dialog&)> step);
    bool done() const;
    // For modeless dialogs: processes events until every step ran (or the time is up).
    bool run();

private:
    class PollTimer;
    void arm();
    void poll();
    void give_up(const std::string& why);

    struct Step {
        int template_id;
        std::function<void(Dialog&)> run;
    };
    std::vector<Step> steps_;
    size_t next_ = 0;
    int timeout_ms_;
    long long waiting_since_ms_ = 0;
    bool giving_up_ = false;
    bool running_step_ = false;
    std::vector<std::unique_ptr<PollTimer>> timers_;
    std::vector<PollTimer*> firing_;
};

// Opens one dialog by open() (which runs it modally) and fails the test for each text static
// of it that the screen shows cut, each failure starting with label, with a screenshot when
// any is; then ends the dialog with IDCANCEL. A layout bigger than the screen is never shown
// on it, so nothing is opened then. Fails (with the reader's error) only when the template
// is not there. timeout_ms: how long the dialog may take to come up.
::testing::AssertionResult check_cut_texts(int template_id, const std::string& label,
                                           const std::function<void()>& open,
                                           int timeout_ms = 5000);

// Runs a program with extra environment settings ("NAME=value"; "NAME=" removes NAME) and
// collects its standard output; kills it after timeout_ms. Returns its exit status, or -1
// when it could not start or had to be killed.
int run_program(const std::string& path, const std::vector<std::string>& args,
                const std::vector<std::string>& environment, int timeout_ms, std::string& output);
// A program built beside the test program.
std::string test_program(const std::string& name);

// Cancels every open dialog (top first); used when a test must end.
void cancel_open_dialogs();

} // namespace ui_rig
