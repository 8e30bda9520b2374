/*
 * Runs dialog tests against a live X display. ensure_ui brings up a private Xvfb, or takes the
 * display named in the environment, and starts the UI framework at most once with success; the
 * fixtures call it before a test body. Dialog then acts on controls through synthetic wx events
 * and reads the result back as pixels of the root window. Script works inside modal loops: its
 * one-shot timers look for the expected top dialog and run the next step while the call that
 * opened the dialog is still blocked. settle and pump_until do the waiting, and g_settling keeps
 * script steps out of a settle.
 */
#include "tests/ui/rig/ui_rig.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <chrono>
#include <map>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/button.h>
#include <wx/control.h>
#include <wx/dcmemory.h>
#include <wx/evtloop.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include "platform/codepage.h"
#include "platform/ui/ui.h"

namespace ui_rig {
namespace {

// Read from the steady clock, so a change of the system time cannot stretch or cut a deadline.
// Only differences between two readings mean anything.
long long now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Process-wide state of the rig. Once g_started is true it stays true, and a non-empty
// g_start_error makes later ensure_ui calls fail at once with the same text instead of trying
// again.
bool g_started = false;
std::string g_display;
std::string g_start_error;
int g_settling = 0; // settle() runs: script polls wait

// An Xvfb of its own for this process, on a free display number. It ends with us
// (parent-death signal), so nothing has to stop it while GTK still holds its connection.
bool start_private_display(int width, int height, std::string& name, std::string& error) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error = "pipe failed";
        return false;
    }
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        error = "fork failed";
        return false;
    }
    if (pid == 0) {
        // The death signal survives the exec into Xvfb. If the parent ended between fork and
        // prctl, no signal would ever come, so the parent's pid is compared afterwards and the
        // child leaves by itself.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) {
            _exit(1);
        }
        dup2(fds[1], 3); // dup2 clears close-on-exec on fd 3
        int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, 0);
        dup2(null_fd, 1);
        dup2(null_fd, 2);
        // Width, height and depth in Xvfb's own notation: 1280 and 800 give "1280x800x24".
        std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", screen.c_str(), "-nolisten",
               "tcp", "-noreset", "-br", static_cast<char*>(nullptr));
        // Reached only when execlp failed. _exit skips the exit handlers and stdio buffers copied
        // from the test process.
        _exit(127);
    }
    // The parent must give up its write end: otherwise the pipe would never report end of file
    // when the child dies, and a missing Xvfb would cost the full 15 seconds instead of ending the
    // loop at once.
    close(fds[1]);
    std::string number;
    long long deadline = now_ms() + 15000;
    while (now_ms() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        // Xvfb picks a free number and writes it with a newline once it is ready. The bytes "9",
        // "9", "\n" are gathered one at a time and become the name ":99". The 200 ms poll only
        // bounds how late the deadline is noticed.
        if (poll(&p, 1, 200) > 0) {
            char c;
            ssize_t n = read(fds[0], &c, 1);
            if (n <= 0) {
                break;
            }
            if (c == '\n') {
                close(fds[0]);
                name = ":" + number;
                return true;
            }
            number += c;
        }
    }
    close(fds[0]);
    kill(pid, SIGTERM);
    // Reaps the child, so a failed start leaves no zombie behind.
    waitpid(pid, nullptr, 0);
    error = "Xvfb did not start (is it installed?)";
    return false;
}

// The running test's name, kept as each test starts: gtest's own lookup takes a lock that
// is held while a failure is reported.
std::string g_test_name = "rig";

// Called from the listener and also from UiTest::SetUp, because the listener is appended during
// the first test's SetUp and so misses the start of that test.
void remember_test(const ::testing::TestInfo* info) {
    if (info) {
        g_test_name = std::string(info->test_suite_name()) + "." + info->name();
    }
}

// Makes a name fit for a file: on the small screen "Sizes/Cut.Shows/3" becomes
// "Sizes_Cut.Shows_3.small". The suffix keeps the pictures of the two screens from overwriting
// each other.
std::string current_test_name() {
    std::string name = g_test_name;
    if (small_screen()) {
        name += ".small";
    }
    for (char& c : name) {
        if (c == '/' || c == ' ') {
            c = '_';
        }
    }
    return name;
}

// A screenshot of the whole screen for every failed check while the framework runs.
class ScreenshotOnFailure : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo& info) override { remember_test(&info); }
    void OnTestPartResult(const ::testing::TestPartResult& result) override {
        // Successful results also arrive here and are passed over. While busy_ is set, a failure
        // that comes up during the capture takes no picture of its own.
        if (!result.failed() || !g_started || busy_) {
            return;
        }
        busy_ = true;
        int width = platform::ui::screen_width();
        int height = platform::ui::screen_height();
        if (width > 0 && height > 0) {
            std::string path = save_png(capture_screen(wxRect(0, 0, width, height)),
                                        "failure-" + std::to_string(++count_));
            std::fprintf(stderr, "screenshot of the failure: %s\n", path.c_str());
        }
        busy_ = false;
    }

private:
    bool busy_ = false;
    int count_ = 0;
};

// A wx assertion is a fault of ours (ending a loop twice, a bad window call): fail the test.
void on_wx_assert(const wxString& file, int line, const wxString& function,
                  const wxString& condition, const wxString& message) {
    // ADD_FAILURE lets the test carry on after the assertion, and it reaches ScreenshotOnFailure
    // like other failed checks.
    ADD_FAILURE() << "wx assertion in " << function.utf8_str() << " (" << file.utf8_str() << ":"
                  << line << "): " << condition.utf8_str() << " " << message.utf8_str();
}

wxPoint centre_of(wxWindow* window) {
    wxSize size = window->GetClientSize();
    return wxPoint(size.x / 2, size.y / 2);
}

// Hands the event straight to the window's handlers, which have run by the time this returns. The
// position is the centre in the window's client coordinates; the X pointer itself does not move,
// which is what move_pointer is for.
void send_mouse(wxWindow* window, wxEventType type, bool left_down) {
    wxMouseEvent event(type);
    event.SetPosition(centre_of(window));
    event.SetLeftDown(left_down);
    event.SetEventObject(window);
    event.SetId(window->GetId());
    window->ProcessWindowEvent(event);
}

// Gives the control only if a user could act on it now; otherwise it records a test failure that
// names the calling action and returns null, so callers need only stop. A control that is both
// hidden and disabled is reported as disabled.
wxWindow* usable_control(CDialog& dialog, int control, const char* what) {
    wxWindow* window = dialog.GetDlgItem(control);
    if (!window) {
        ADD_FAILURE() << what << ": dialog " << dialog.template_id() << " has no control "
                      << control;
        return nullptr;
    }
    if (!window->IsShownOnScreen() || !window->IsEnabled()) {
        ADD_FAILURE() << what << ": control " << control << " of dialog " << dialog.template_id()
                      << " is " << (window->IsEnabled() ? "hidden" : "disabled");
        return nullptr;
    }
    return window;
}

} // namespace

CString gbk(const char* utf8_text) {
    return CString(platform::utf8_to_gbk_text(utf8_text));
}

std::string utf8(const CString& gbk_text) {
    return platform::gbk_to_utf8_text(gbk_text.str());
}

// Only the exact value "small" selects the small screen; an unset variable or other text means the
// large one.
bool small_screen() {
    const char* screen = std::getenv("VEMTORA_UI_SCREEN");
    return screen && std::string(screen) == "small";
}

std::string display_name() {
    return g_display;
}

bool start_x_server(int width, int height, std::string& display, std::string& error) {
    return start_private_display(width, height, display, error);
}

::testing::AssertionResult ensure_ui() {
    if (g_started) {
        return ::testing::AssertionSuccess();
    }
    if (!g_start_error.empty()) {
        return ::testing::AssertionFailure() << g_start_error;
    }
    // An empty value counts as not set. A display given here is used as it is, and no Xvfb is
    // started.
    const char* given = std::getenv("VEMTORA_UI_DISPLAY");
    if (given && *given) {
        g_display = given;
    } else {
        int width = small_screen() ? 1000 : 1280;
        int height = small_screen() ? 700 : 800;
        // g_start_error is passed as the error output, so a failed start is remembered for the
        // tests that follow.
        if (!start_private_display(width, height, g_display, g_start_error)) {
            return ::testing::AssertionFailure() << g_start_error;
        }
    }
    // Must come before the framework starts, since GTK takes the display from the environment when
    // it opens its connection.
    setenv("DISPLAY", g_display.c_str(), 1);
    platform::ui::FrameworkStatus status = platform::ui::start_framework();
    if (!status.ok()) {
        g_start_error = "the framework did not start: " + status.text;
        return ::testing::AssertionFailure() << g_start_error;
    }
    // Set only after the framework is up: the screenshot listener, settle and TearDown rely on it
    // before they touch wx or the X connection. gtest owns the appended listener and deletes it.
    g_started = true;
    wxSetAssertHandler(on_wx_assert);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ScreenshotOnFailure);
    return ::testing::AssertionSuccess();
}

namespace {

// The screen CTest registered this copy of the test for ("small" or "large", from the
// argument --vemtora_ui_screen=...); empty when the program was started by hand.
std::string registered_screen() {
    // Worked out on the first call and kept. The arguments come from /proc, so the test's main
    // function need not pass them on.
    static const std::string screen = [] {
        const std::string prefix = "--vemtora_ui_screen=";
        std::FILE* file = std::fopen("/proc/self/cmdline", "rb");
        if (!file) {
            return std::string();
        }
        std::string arguments;
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
            arguments.append(buffer, n);
        }
        std::fclose(file);
        std::string found;
        for (size_t start = 0; start < arguments.size();) {
            // The kernel separates the arguments with zero bytes. For "ui", zero, "--x", zero the
            // first piece is 0 to 2 and the next starts at 3. When no zero byte follows, find
            // returns npos and min turns it into the end of the text. If the option occurs twice,
            // the last one counts.
            const size_t end = std::min(arguments.find('\0', start), arguments.size());
            const std::string argument = arguments.substr(start, end - start);
            if (argument.compare(0, prefix.size(), prefix) == 0) {
                found = argument.substr(prefix.size());
            }
            start = end + 1;
        }
        return found;
    }();
    return screen;
}

// A copy registered for one screen must run on it: the environment must say so and the X
// server the rig started must have its size (a copy that silently ran on the other screen
// would test one layout twice and the other never).
::testing::AssertionResult on_registered_screen() {
    const std::string wanted = registered_screen();
    if (wanted.empty()) {
        return ::testing::AssertionSuccess();
    }
    if (wanted != "small" && wanted != "large") {
        return ::testing::AssertionFailure() << "unknown screen " << wanted;
    }
    const bool small = wanted == "small";
    // The environment is checked before the real size, so a wrong variable gets a message of its
    // own rather than a puzzling size mismatch.
    if (small_screen() != small) {
        return ::testing::AssertionFailure()
               << "registered for the " << wanted << " screen, but VEMTORA_UI_SCREEN is \""
               << (std::getenv("VEMTORA_UI_SCREEN") ? std::getenv("VEMTORA_UI_SCREEN") : "")
               << "\"";
    }
    const char* given = std::getenv("VEMTORA_UI_DISPLAY");
    if (given && *given) {
        return ::testing::AssertionSuccess(); // a display of the user's choice, any size
    }
    Display* display = wxGetX11Display();
    const int screen = DefaultScreen(display);
    const int width = DisplayWidth(display, screen);
    const int height = DisplayHeight(display, screen);
    // These sizes must stay equal to the ones ensure_ui passes to start_private_display; changing
    // one place alone fails the registered copies.
    const int want_width = small ? 1000 : 1280;
    const int want_height = small ? 700 : 800;
    if (width != want_width || height != want_height) {
        return ::testing::AssertionFailure()
               << "registered for the " << wanted << " screen (" << want_width << " x "
               << want_height << "), running on " << width << " x " << height;
    }
    return ::testing::AssertionSuccess();
}

} // namespace

void UiTest::SetUp() {
    remember_test(::testing::UnitTest::GetInstance()->current_test_info());
    // The display must be up before on_registered_screen asks for its size, and a fatal failure
    // here keeps the test body from running.
    ASSERT_TRUE(ensure_ui());
    ASSERT_TRUE(on_registered_screen());
}

void TemplateTest::SetUp() {
    UiTest::SetUp();
    // By text: the fixtures of one file share theirs, and each text is added once.
    static std::map<const char*, std::string> errors;
    // The map compares the pointer, not the characters behind it. try_emplace reports whether the
    // entry is new, so templates are added on first sight only, while a stored error fails each
    // later test that uses the same pointer.
    auto [known, first] = errors.try_emplace(templates_);
    if (first && !platform::ui::add_dialog_templates(templates_, known->second) &&
        known->second.empty()) {
        known->second = "the templates do not read";
    }
    ASSERT_TRUE(known->second.empty()) << known->second;
}

void UiTest::TearDown() {
    // Dialogs left open by a test are cancelled and given up to two seconds to close, so that the
    // next test does not find them on top.
    if (g_started && !platform::ui::open_dialogs().empty()) {
        cancel_open_dialogs();
        pump_until([] { return platform::ui::open_dialogs().empty(); }, 2000);
    }
}

// Gives events and painting a chance to catch up: six rounds of dispatching, waiting for the X
// server to work through the requests sent, and an 8 ms pause, so at least 48 ms. Dispatching can
// fire Script timers; the raised g_settling makes their polls return before they run a step.
void settle() {
    if (!g_started) {
        return;
    }
    ++g_settling;
    for (int i = 0; i < 6; ++i) {
        if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) {
            loop->YieldFor(wxEVT_CATEGORY_ALL);
        } else {
            wxTheApp->ProcessPendingEvents();
        }
        XSync(wxGetX11Display(), False);
        std::this_thread::sleep_for(std::chrono::milliseconds(8));
    }
    --g_settling;
}

bool pump_until(const std::function<bool()>& done, int timeout_ms) {
    // done is asked once before the first dispatch and again after each round, so a condition that
    // already holds returns without waiting, and a timeout of 0 still gives a true answer.
    long long deadline = now_ms() + timeout_ms;
    // without a running loop (modeless dialogs) the rig runs one for a moment at a time
    wxEventLoopBase* active = wxEventLoopBase::GetActive();
    std::unique_ptr<wxEventLoopBase> own;
    if (!active) {
        own.reset(wxTheApp->GetTraits()->CreateEventLoop());
        wxEventLoopBase::SetActive(own.get());
    }
    bool result = done();
    while (!result && now_ms() < deadline) {
        wxEventLoopBase::GetActive()->YieldFor(wxEVT_CATEGORY_ALL);
        // Yielding and pending events are both served in each round, because a dialog may close
        // through either; done is asked only after both.
        wxTheApp->ProcessPendingEvents();
        result = done();
        if (!result) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    if (own) {
        // Puts back the earlier state, no active loop, before own is destroyed; otherwise the
        // active pointer would outlive its loop.
        wxEventLoopBase::SetActive(active);
    }
    return result;
}

// Moves the real pointer to a position on the root window. XSync makes sure the server has carried
// it out before the caller goes on; the events it causes still need a settle or a pump to be
// handled.
void move_pointer(const wxPoint& at) {
    Display* display = wxGetX11Display();
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, at.x, at.y);
    XSync(display, False);
}

wxImage capture_screen(const wxRect& wanted) {
    Display* display = wxGetX11Display();
    int screen = DefaultScreen(display);
    // XGetImage fails for a rectangle that leaves the root window, so only the visible part is
    // read. The image keeps the wanted size, and what lies off the screen stays black.
    wxRect area = wanted.Intersect(
        wxRect(0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)));
    wxImage image(std::max(wanted.width, 1), std::max(wanted.height, 1));
    if (area.IsEmpty()) {
        return image;
    }
    XSync(display, False);
    XImage* shot = XGetImage(display, DefaultRootWindow(display), area.x, area.y, area.width,
                             area.height, AllPlanes, ZPixmap);
    if (!shot) {
        return image;
    }
    // The shift is the number of zero bits below a channel's mask: with a red mask of 0xFF0000 it
    // is 16, so the pixel 0x336699 gives red 0x33.
    int red_shift = __builtin_ctzl(shot->red_mask);
    int green_shift = __builtin_ctzl(shot->green_mask);
    int blue_shift = __builtin_ctzl(shot->blue_mask);
    for (int y = 0; y < area.height; ++y) {
        for (int x = 0; x < area.width; ++x) {
            unsigned long p = XGetPixel(shot, x, y);
            // Moves screen positions into the wanted rectangle. If it starts at x = -10, area.x is
            // 0 and the first column read lands in column 10 of the image.
            image.SetRGB(area.x - wanted.x + x, area.y - wanted.y + y,
                         (p & shot->red_mask) >> red_shift, (p & shot->green_mask) >> green_shift,
                         (p & shot->blue_mask) >> blue_shift);
        }
    }
    XDestroyImage(shot);
    return image;
}

std::string save_png(const wxImage& image, const std::string& name) {
    std::string folder = VEMTORA_SCREENSHOT_DIR;
    // An existing folder is fine, so the result is not looked at. mkdir makes only the last level;
    // the folders above must be there.
    mkdir(folder.c_str(), 0755);
    std::string file = current_test_name() + "-" + name + ".png";
    for (char& c : file) {
        if (c == '/' || c == ' ') {
            c = '_';
        }
    }
    std::string path = folder + "/" + file;
    image.SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG);
    return path;
}

// Runs path without a PATH search, appends its standard output to output and returns its exit
// code. The result is -1 when the pipe or fork fails, the time runs out or a signal ends the
// program, and 127 when it could not be executed. Standard error stays that of the test.
int run_program(const std::string& path, const std::vector<std::string>& args,
                const std::vector<std::string>& environment, int timeout_ms, std::string& output) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return -1;
    }
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return -1;
    }
    if (pid == 0) {
        dup2(fds[1], 1);
        int null_fd = open("/dev/null", O_RDONLY);
        dup2(null_fd, 0);
        for (const std::string& setting : environment) {
            // "NAME=value" sets a variable, while "NAME=" and plain "NAME" both remove it. This
            // happens in the child, so the test's own environment is untouched.
            size_t eq = setting.find('=');
            std::string name = setting.substr(0, eq);
            std::string value = eq == std::string::npos ? "" : setting.substr(eq + 1);
            if (value.empty()) {
                unsetenv(name.c_str());
            } else {
                setenv(name.c_str(), value.c_str(), 1);
            }
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(path.c_str()));
        for (const std::string& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    // Without this the loop below would never see end of file, because the parent itself would
    // still hold the pipe open for writing.
    close(fds[1]);
    long long deadline = now_ms() + timeout_ms;
    bool killed = false;
    while (true) {
        long long left = deadline - now_ms();
        if (left <= 0) {
            kill(pid, SIGKILL);
            killed = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        // Waits at most 100 ms at a time, and less near the deadline, so the time limit is looked
        // at again even when the program prints nothing.
        if (poll(&p, 1, static_cast<int>(std::min(left, 100LL))) > 0) {
            char buffer[4096];
            ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            output.append(buffer, static_cast<size_t>(n));
        }
    }
    close(fds[0]);
    int status = 0;
    // Also needed after a kill: it collects the child and shows whether it exited by itself.
    waitpid(pid, &status, 0);
    if (killed || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

std::string test_program(const std::string& name) {
    char self[4096];
    // readlink writes no terminating zero, so its length builds the string. "/build/ui_tests" with
    // the name "helper" gives "/build/helper". If the link cannot be read, "." has no slash,
    // substr keeps it whole and the result is "./helper".
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string dir = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string(".");
    return dir.substr(0, dir.rfind('/')) + "/" + name;
}

void cancel_open_dialogs() {
    // Works on a local list, since ending a dialog can change which dialogs are open. It goes from
    // the back of the list to the front.
    std::vector<CDialog*> open = platform::ui::open_dialogs();
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        (*it)->EndDialog(IDCANCEL);
    }
}

// ------------------------------------------------------------------ Dialog

void Dialog::set_text(int control, const CString& text) {
    // Unlike type and paste this also works on hidden and disabled controls; only a missing one
    // fails the test.
    if (!dialog_.GetDlgItem(control)) {
        ADD_FAILURE() << "set_text: dialog " << id() << " has no control " << control;
        return;
    }
    dialog_.SetDlgItemText(control, text);
}

void Dialog::type(int control, const CString& text) {
    auto* edit = dynamic_cast<wxTextCtrl*>(usable_control(dialog_, control, "type"));
    if (!edit) {
        ADD_FAILURE() << "type: control " << control << " is no edit";
        return;
    }
    wxString characters = platform::ui::to_wx(text);
    // One write per character, so change handlers see each intermediate text: typing "12" into an
    // empty edit shows them "1" and then "12". The caret goes back to the end each time, as a
    // handler may have replaced the text and moved it.
    for (wxUniChar c : characters) {
        edit->SetInsertionPointEnd();
        edit->WriteText(wxString(c));
    }
}

void Dialog::paste(int control, const CString& text) {
    auto* edit = dynamic_cast<wxTextCtrl*>(usable_control(dialog_, control, "paste"));
    if (!edit) {
        ADD_FAILURE() << "paste: control " << control << " is no edit";
        return;
    }
    // A single write, so change handlers see the whole text arrive at once, in contrast to type.
    edit->SetInsertionPointEnd();
    edit->WriteText(platform::ui::to_wx(text));
}

void Dialog::click(int control) {
    wxWindow* window = usable_control(dialog_, control, "click");
    if (!window) {
        return;
    }
    if (auto* button = dynamic_cast<wxButton*>(window)) {
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->ProcessWindowEvent(event);
    } else if (auto* radio = dynamic_cast<wxRadioButton*>(window)) {
        // SetValue selects the button without sending an event, so the event that a user's click
        // would cause is sent separately.
        radio->SetValue(true);
        wxCommandEvent event(wxEVT_RADIOBUTTON, radio->GetId());
        event.SetEventObject(radio);
        event.SetInt(1);
        radio->ProcessWindowEvent(event);
    } else {
        // Other controls get the full mouse sequence, as their own handlers may depend on enter
        // and motion coming before the press.
        send_mouse(window, wxEVT_ENTER_WINDOW, false);
        send_mouse(window, wxEVT_MOTION, false);
        send_mouse(window, wxEVT_LEFT_DOWN, true);
        // the press may have ended the dialog
        if (dialog_.GetDlgItem(control) == window) {
            send_mouse(window, wxEVT_LEFT_UP, false);
        }
    }
}

void Dialog::hover(int control) {
    if (wxWindow* window = usable_control(dialog_, control, "hover")) {
        send_mouse(window, wxEVT_ENTER_WINDOW, false);
        send_mouse(window, wxEVT_MOTION, false);
    }
}

// Takes the control even if it is hidden or disabled by now, and does nothing if it is gone: an
// earlier event may have changed it, and that is no failure here. release_mouse does the same.
void Dialog::leave(int control) {
    if (wxWindow* window = dialog_.GetDlgItem(control)) {
        send_mouse(window, wxEVT_LEAVE_WINDOW, false);
    }
}

void Dialog::press_mouse(int control) {
    if (wxWindow* window = usable_control(dialog_, control, "press_mouse")) {
        send_mouse(window, wxEVT_LEFT_DOWN, true);
    }
}

void Dialog::release_mouse(int control) {
    if (wxWindow* window = dialog_.GetDlgItem(control)) {
        send_mouse(window, wxEVT_LEFT_UP, false);
    }
}

void Dialog::focus(int control) {
    if (wxWindow* window = usable_control(dialog_, control, "focus")) {
        window->SetFocus();
    }
}

// Sends a key to focus_control, or with 0 to whatever has the focus. If the focus is outside this
// dialog, the dialog window itself gets the key. No character event is sent, so use type to enter
// text.
void Dialog::press(int key_code, int focus_control) {
    wxWindow* target = nullptr;
    if (focus_control != 0) {
        target = usable_control(dialog_, focus_control, "press");
        if (!target) {
            return;
        }
        target->SetFocus();
    } else {
        target = wxWindow::FindFocus();
        if (!target || wxGetTopLevelParent(target) != dialog_.GetWindow()) {
            target = dialog_.GetWindow();
        }
    }
    auto key_event = [key_code, target](wxEventType type) {
        wxKeyEvent event(type);
        event.m_keyCode = key_code;
        // Only printable ASCII carries a character: 'A' (0x41) does, while Enter (13) and the
        // function keys have just their key code.
        if (key_code >= 0x20 && key_code < 0x7F) {
            event.m_uniChar = key_code;
        }
        event.SetEventObject(target);
        return event;
    };
    wxKeyEvent hook = key_event(wxEVT_CHAR_HOOK);
    // A true result means a handler took the key and did not skip it, so the key-down must not
    // follow.
    if (target->ProcessWindowEvent(hook)) {
        return;
    }
    // as wxGTK does: a key the dialog let through goes down in the focused window
    wxKeyEvent down = key_event(wxEVT_KEY_DOWN);
    target->ProcessWindowEvent(down);
}

bool Dialog::tick(int timer) {
    return platform::ui::DialogProbe::tick(dialog_, timer);
}

bool Dialog::timer_running(int timer) const {
    return platform::ui::DialogProbe::timer_running(dialog_, timer);
}

wxImage Dialog::capture() const {
    // Settles first, then reads the dialog's rectangle from the screen, so another window lying
    // over the dialog appears in the picture too.
    settle();
    wxWindow* window = dialog_.GetWindow();
    if (!window) {
        return wxImage(1, 1);
    }
    return capture_screen(wxRect(window->GetScreenPosition(), window->GetSize()));
}

wxColour Dialog::pixel(int x, int y) const {
    // Each call takes a new capture, including its settle; for many pixels take one capture and
    // read from that. A point outside the dialog gives an invalid colour.
    wxImage image = capture();
    if (x < 0 || y < 0 || x >= image.GetWidth() || y >= image.GetHeight()) {
        return wxColour();
    }
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

std::string Dialog::screenshot(const std::string& name) const {
    std::string path = save_png(capture(), name);
    std::printf("screenshot of dialog %d: %s\n", id(), path.c_str());
    return path;
}

wxRect Dialog::rect(int control) const {
    wxWindow* window = dialog_.GetDlgItem(control);
    return window ? window->GetRect() : wxRect();
}

namespace {

bool same_pixels(const wxImage& a, const wxImage& b) {
    // The sizes are compared first because equal reads as many bytes from b as a has, three for
    // each pixel.
    return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() &&
           std::equal(a.GetData(),
                      a.GetData() + static_cast<size_t>(a.GetWidth()) * a.GetHeight() * 3,
                      b.GetData());
}

// How much two pixels differ: the largest difference of a channel.
int pixel_difference(const wxImage& a, const wxImage& b, int x, int y) {
    return std::max({std::abs(a.GetRed(x, y) - b.GetRed(x, y)),
                     std::abs(a.GetGreen(x, y) - b.GetGreen(x, y)),
                     std::abs(a.GetBlue(x, y) - b.GetBlue(x, y))});
}

// The pixels of image at least half covered by text of colour ink drawn over plain (or,
// without a plain image, over the colour back): each pixel changed by at least half of
// what full cover would change it by there.
int half_covered(const wxImage& image, const wxImage* plain, const wxColour& ink,
                 const wxColour& back) {
    int count = 0;
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x) {
            int r = plain ? plain->GetRed(x, y) : back.Red();
            int g = plain ? plain->GetGreen(x, y) : back.Green();
            int b = plain ? plain->GetBlue(x, y) : back.Blue();
            int full = std::max(
                {std::abs(ink.Red() - r), std::abs(ink.Green() - g), std::abs(ink.Blue() - b)});
            int change =
                std::max({std::abs(image.GetRed(x, y) - r), std::abs(image.GetGreen(x, y) - g),
                          std::abs(image.GetBlue(x, y) - b)});
            // For black ink on white, full is 255, so a change of 128 counts and one of 127 does
            // not. Where ink and ground differ by less than 24, the pixel is left out, as small
            // colour noise would decide it.
            count += full >= 24 && 2 * change >= full ? 1 : 0;
        }
    }
    return count;
}

// The same count for text drawn whole in font, in the colours the screen shows it in, on
// a canvas with room all round.
int whole_text_ink(const wxString& text, const wxFont& font, const wxColour& ink,
                   const wxColour& back) {
    // The 1 x 1 bitmap is there only because a memory DC needs one before it can measure text.
    wxBitmap sizing(1, 1, 24);
    wxMemoryDC measure(sizing);
    measure.SetFont(font);
    wxSize extent = measure.GetMultiLineTextExtent(text);
    // Room for strokes that reach beyond the measured extent: a character height of 16 gives 40
    // pixels on each side.
    int margin = 2 * measure.GetCharHeight() + 8;
    measure.SelectObject(wxNullBitmap);
    wxBitmap canvas(extent.x + 2 * margin, extent.y + 2 * margin, 24);
    wxMemoryDC dc(canvas);
    dc.SetBackground(wxBrush(back));
    dc.Clear();
    dc.SetFont(font);
    dc.SetTextForeground(ink);
    dc.DrawText(text, margin, margin);
    // The bitmap has to be released from the DC before its pixels are read.
    dc.SelectObject(wxNullBitmap);
    return half_covered(canvas.ConvertToImage(), nullptr, ink, back);
}

} // namespace

// Finds static texts that show less ink than they should. Each one is captured with its label and
// again with the label empty; the difference gives the colours and the ink shown, which is
// compared with the same text drawn in full off screen. The labels are put back, and one line is
// returned for each text that falls short.
std::vector<std::string> Dialog::cut_texts() const {
    std::vector<std::string> cut;
    const platform::ui::DialogTemplate* layout = dialog_.dialog_template();
    wxWindow* dialog_window = dialog_.GetWindow();
    if (!layout || !dialog_window) {
        cut.push_back("the dialog has no window");
        return cut;
    }
    settle();
    for (const platform::ui::ControlTemplate& control : layout->controls) {
        if (control.kind != platform::ui::ControlKind::Static) {
            continue;
        }
        auto* window = dynamic_cast<wxControl*>(dialog_.GetDlgItem(control.id));
        if (!window || !window->IsShownOnScreen()) {
            continue;
        }
        wxString text = window->GetLabelText();
        if (text.empty()) {
            continue;
        }
        wxRect on_screen(dialog_window->GetScreenPosition() + window->GetPosition(),
                         window->GetSize());
        // what the screen shows once painting has caught up (a loaded machine paints late)
        wxImage with_text = capture_screen(on_screen);
        // Captures until two in a row are equal, each becoming the reference for the next. After
        // two seconds the latest one is used as it is.
        pump_until(
            [&] {
                settle();
                wxImage again = capture_screen(on_screen);
                bool steady = same_pixels(again, with_text);
                with_text = again;
                return steady;
            },
            2000);
        // GetLabel keeps the mnemonic ampersands that GetLabelText drops, so putting this value
        // back restores the control exactly.
        wxString label = window->GetLabel();
        window->SetLabel(wxString());
        window->Refresh();
        wxImage without_text = with_text;
        pump_until(
            [&] {
                settle();
                without_text = capture_screen(on_screen);
                return !same_pixels(without_text, with_text);
            },
            2000);
        window->SetLabel(label);
        window->Refresh();
        // Waits for the text to be back on the screen, so that the next control is not measured
        // during this repaint.
        pump_until([&] { return same_pixels(capture_screen(on_screen), with_text); }, 2000);
        // the colours of the text where it covers a pixel wholly: where it changes most
        wxPoint strongest(0, 0);
        int full = -1;
        for (int y = 0; y < with_text.GetHeight(); ++y) {
            for (int x = 0; x < with_text.GetWidth(); ++x) {
                int difference = pixel_difference(with_text, without_text, x, y);
                // Starting from -1, the first pixel is always taken; on equal differences the
                // earlier one stays.
                if (difference > full) {
                    full = difference;
                    strongest = wxPoint(x, y);
                }
            }
        }
        wxColour ink(with_text.GetRed(strongest.x, strongest.y),
                     with_text.GetGreen(strongest.x, strongest.y),
                     with_text.GetBlue(strongest.x, strongest.y));
        wxColour back(without_text.GetRed(strongest.x, strongest.y),
                      without_text.GetGreen(strongest.x, strongest.y),
                      without_text.GetBlue(strongest.x, strongest.y));
        int shown = half_covered(with_text, &without_text, ink, back);
        // the layer's statics may draw a text a little smaller than their font to fit it
        wxFont font = window->GetFont();
        // Measuring with the window's own font would count more ink than the control ever meant to
        // draw and report a text that is only scaled down.
        if (auto* drawn = dynamic_cast<platform::ui::StaticCtrl*>(window)) {
            font = drawn->layout().font;
        }
        int whole = whole_text_ink(text, font, ink, back);
        // the screen and a memory canvas round the edges of some faces' strokes a little
        // differently (up to 4 in 100 pixels)
        int missing = whole - shown;
        // Up to 4 percent, and at least 6 pixels, may be missing: with 500 ink pixels 20 are
        // allowed, with 100 the floor of 6 applies instead of 4. More ink than expected is never
        // reported.
        if (missing > std::max(6, whole / 25)) {
            cut.push_back("control " + std::to_string(control.id) + " \"" +
                          std::string(text.utf8_str()) + "\" shows " + std::to_string(shown) +
                          " of " + std::to_string(whole) + " ink pixels");
        }
    }
    return cut;
}

// ------------------------------------------------------------------ Script

class Script::PollTimer : public wxTimer {
public:
    explicit PollTimer(Script* script) : script_(script) {}
    void Notify() override {
        // firing_ is the stack of timers whose Notify is still running. It keeps arm from deleting
        // them and tells poll how deeply it is nested.
        script_->firing_.push_back(this);
        script_->poll();
        script_->firing_.pop_back();
    }

private:
    Script* script_;
};

// The clock for the first step starts here, not in run. Polls need a running event loop, so steps
// can be added with on after construction and before anything is pumped.
Script::Script(int timeout_ms) : timeout_ms_(timeout_ms) {
    waiting_since_ms_ = now_ms();
    arm();
}

Script::~Script() {
    // The timers hold a plain pointer to this script, so they are stopped before it goes away.
    // Only the first step left over is reported.
    for (auto& timer : timers_) {
        timer->Stop();
    }
    if (next_ < steps_.size()) {
        ADD_FAILURE() << "the step for dialog " << steps_[next_].template_id << " never ran";
    }
}

Script& Script::on(int template_id, std::function<void(Dialog&)> step) {
    steps_.push_back({template_id, std::move(step)});
    return *this;
}

bool Script::done() const {
    return next_ >= steps_.size();
}

bool Script::run() {
    // done turns true as soon as the last step starts, since poll moves next_ on beforehand;
    // running_step_ tells whether it has also returned. The limit here covers the whole run, while
    // the one in poll starts anew with each step.
    return pump_until([this] { return done() && !running_step_; }, timeout_ms_ + 1000);
}

void Script::arm() {
    // One fresh one-shot timer per poll: a step that opens a modal dialog is still on the
    // stack while the next poll must run inside that dialog's loop.
    for (auto it = timers_.begin(); it != timers_.end();) {
        PollTimer* timer = it->get();
        // A one-shot timer can count as stopped while its Notify is still on the stack, so
        // IsRunning alone would let it be destroyed under its own call.
        bool firing = std::find(firing_.begin(), firing_.end(), timer) != firing_.end();
        if (!timer->IsRunning() && !firing) {
            it = timers_.erase(it);
        } else {
            ++it;
        }
    }
    timers_.push_back(std::make_unique<PollTimer>(this));
    timers_.back()->StartOnce(10);
}

void Script::give_up(const std::string& why) {
    if (!giving_up_) {
        giving_up_ = true;
        // Moving next_ to the end also makes done true and keeps the destructor from reporting a
        // second failure.
        next_ = steps_.size(); // one failure says it; the rest of the steps are dropped
        ADD_FAILURE() << why;
    }
    cancel_open_dialogs();
}

void Script::poll() {
    // The next timer is set before anything else, because a step may block in a modal loop and the
    // polls inside that loop depend on it.
    arm();
    if (g_settling > 0) {
        return;
    }
    // Cancelling goes on with each poll after giving up, since closing one dialog may lead to
    // another being opened.
    if (giving_up_) {
        cancel_open_dialogs();
        return;
    }
    if (next_ >= steps_.size()) {
        // every step ran; a modal dialog that stays open past the limit would hang the test
        CDialog* top = platform::ui::top_dialog();
        if (top && top->is_modal() && !running_step_ &&
            now_ms() - waiting_since_ms_ > timeout_ms_) {
            give_up("dialog " + std::to_string(top->template_id()) +
                    " is still open after the last step");
        }
        return;
    }
    // The timer that started the running step is still in firing_. A second entry means this poll
    // comes from a loop running inside that step, such as a modal dialog it opened, and may go on
    // to the next step.
    if (running_step_ && firing_.size() < 2) {
        return;
    }
    Step& step = steps_[next_];
    CDialog* top = platform::ui::top_dialog();
    // A dialog that is already ending is passed over, so two steps in a row for the same template
    // do not both land on the one that is closing.
    if (top && top->template_id() == step.template_id && !platform::ui::DialogProbe::ending(*top)) {
        settle();
        // Moved on before the step runs, so that a poll nested inside it looks for the following
        // step rather than starting this one again.
        ++next_;
        waiting_since_ms_ = now_ms();
        Dialog dialog(*top);
        // Steps can nest: the inner one puts back true for the outer one still running, and only
        // the outermost returns it to false.
        bool outer = running_step_;
        running_step_ = true;
        step.run(dialog);
        running_step_ = outer;
        // The time spent in the step does not count against the wait for the next dialog.
        waiting_since_ms_ = now_ms();
        return;
    }
    if (now_ms() - waiting_since_ms_ > timeout_ms_) {
        give_up("no dialog " + std::to_string(step.template_id) + " came up within " +
                std::to_string(timeout_ms_) + " ms (top dialog: " +
                (top ? std::to_string(top->template_id()) : std::string("none")) + ")");
    }
}

::testing::AssertionResult check_cut_texts(int template_id, const std::string& label,
                                           const std::function<void()>& open, int timeout_ms) {
    std::string error;
    const platform::ui::DialogTemplate* layout =
        platform::ui::find_dialog_template(template_id, error);
    if (!layout) {
        return ::testing::AssertionFailure() << error;
    }
    // A dialog larger than the screen would be cut by the screen's edge, so it is not opened and
    // counts as passed.
    if (layout->width * platform::ui::kPixelsPerDialogUnit > platform::ui::screen_width() ||
        layout->height * platform::ui::kPixelsPerDialogUnit > platform::ui::screen_height()) {
        return ::testing::AssertionSuccess();
    }
    SCOPED_TRACE(label);
    Script script(timeout_ms);
    // The step is registered before open is called, because open is expected to block in the
    // dialog's modal loop, where the script's timers run this step. EndDialog then lets open
    // return.
    script.on(template_id, [&](Dialog& d) {
        std::vector<std::string> cut = d.cut_texts();
        for (const std::string& line : cut) {
            ADD_FAILURE() << label << ": " << line;
        }
        if (!cut.empty()) {
            d.screenshot("cut texts");
        }
        d.get().EndDialog(IDCANCEL);
    });
    open();
    // Success here means only that the template was found and the check was started. Cut texts are
    // recorded as failures of the test itself, and a dialog that never came up is reported by the
    // script, at the latest by its destructor.
    return ::testing::AssertionSuccess();
}

} // namespace ui_rig
