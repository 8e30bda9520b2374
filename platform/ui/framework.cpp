#include "platform/ui/framework.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <wx/app.h>
#include <wx/display.h>
#include <wx/image.h>
#include <wx/imaggif.h>
#include <wx/imagjpeg.h>
#include <wx/imagpng.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/thread.h>

#include <cstdlib>
#include <future>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace platform::ui {
namespace {

std::mutex g_mutex;
FrameworkStatus g_status{kFrameworkNoDisplay, "the window framework was not started"};
bool g_started = false; // we (or the host) have a running wx application
std::thread::id g_ui_thread;

// The application object when the host is not a wx program: it has no main loop of its
// own; dialogs run their modal loops on the caller's thread.
class HostApp : public wxApp {
public:
    bool OnInit() override { return true; }
    // A host's own exit must not wait for windows we left hidden.
    int OnExit() override { return 0; }
};

// GDK's calls, found in the GDK that wx loaded. A host that loads this library with
// RTLD_LOCAL (the console does) keeps GDK out of the global scope, where RTLD_DEFAULT looks,
// so the loaded library is asked by name as well; RTLD_NOLOAD never loads a second GDK.
void* gdk_symbol(const char* name) {
    if (void* fn = dlsym(RTLD_DEFAULT, name)) {
        return fn;
    }
    static void* const gdk = dlopen("libgdk-3.so.0", RTLD_LAZY | RTLD_NOLOAD);
    return gdk ? dlsym(gdk, name) : nullptr;
}

// The GDK calls the layer makes, looked up once. The framework's start looks them up first
// of all: a look-up waits while another thread loads a library (the sign-in's worker loads
// libcurl while the toolkit starts, 4 ms and more).
struct GdkCalls {
    void (*set_allowed_backends)(const char*) = nullptr;
    void* (*screen_get_default)() = nullptr;
    int (*screen_get_width)(void*) = nullptr;
    double (*screen_get_resolution)(void*) = nullptr;
};

const GdkCalls& gdk_calls() {
    static const GdkCalls calls = [] {
        GdkCalls found;
        found.set_allowed_backends = reinterpret_cast<void (*)(const char*)>(
            gdk_symbol("gdk_set_allowed_backends"));
        found.screen_get_default =
            reinterpret_cast<void* (*)()>(gdk_symbol("gdk_screen_get_default"));
        found.screen_get_width =
            reinterpret_cast<int (*)(void*)>(gdk_symbol("gdk_screen_get_width"));
        found.screen_get_resolution =
            reinterpret_cast<double (*)(void*)>(gdk_symbol("gdk_screen_get_resolution"));
        return found;
    }();
    return calls;
}

// GTK would choose Wayland on its own when WAYLAND_DISPLAY is set; the display check below
// and the test rig speak X11, so restrict GDK to it. GDK is loaded by wx already, and
// this one call is not worth its development headers.
void allow_x11_backend_only() {
    if (auto fn = gdk_calls().set_allowed_backends) {
        fn("x11");
    }
}

// The connection of the display check, closed when it goes.
struct CheckConnection {
    Display* display = nullptr;
    CheckConnection() = default;
    CheckConnection(const CheckConnection&) = delete;
    CheckConnection& operator=(const CheckConnection&) = delete;
    ~CheckConnection() {
        if (display) {
            XCloseDisplay(display);
        }
    }
};

// GTK's own check prints warnings and, in some versions, aborts when the display is
// missing; open it ourselves first. The caller keeps the connection open until GTK has
// its own: an X server resets when its last client leaves (a till whose X session runs
// the till alone, a test server), and a connection opened during that reset is refused.
FrameworkStatus check_display(CheckConnection& connection) {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) {
        return {kFrameworkNoDisplay, "no display: DISPLAY is not set"};
    }
    connection.display = XOpenDisplay(name);
    if (!connection.display) {
        return {kFrameworkNoDisplay, std::string("cannot open display \"") + name + "\""};
    }
    return {};
}

// A worker for work that runs beside the toolkit's start. It is made first of all, while
// no other thread loads a library yet (the sign-in's worker loads libcurl about then, and
// a thread made during such a load waits for it), and does its job only once run(width)
// says the display opened: without a display no window needs it. Joined when it goes, so
// no thread outlives the start.
class StartWorker {
public:
    explicit StartWorker(std::function<void(int)> job) {
        std::future<int> width = width_.get_future();
        try {
            worker_ = std::thread([job = std::move(job), width = std::move(width)]() mutable {
                if (const int w = width.get(); w >= 0) {
                    job(w);
                }
            });
        } catch (const std::system_error&) {
            // no worker: the job's work is done later, where it is needed
        }
    }
    ~StartWorker() {
        decide(-1);
        if (worker_.joinable()) {
            worker_.join();
        }
    }
    StartWorker(const StartWorker&) = delete;
    StartWorker& operator=(const StartWorker&) = delete;

    void run(int screen_width) { decide(screen_width); }

private:
    void decide(int width) {
        if (!decided_) {
            decided_ = true;
            width_.set_value(width);
        }
    }

    std::promise<int> width_;
    bool decided_ = false;
    std::thread worker_;
};

FrameworkStatus start_locked(const std::function<void(int)>& beside_start) {
    if (g_started) {
        if (std::this_thread::get_id() != g_ui_thread) {
            return {kFrameworkWrongThread, "the window framework runs on another thread"};
        }
        return {};
    }
    if (wxTheApp) {
        // The host is a wx program: its main thread is the UI thread.
        if (!wxThread::IsMain()) {
            return {kFrameworkWrongThread, "the window framework runs on another thread"};
        }
        g_started = true;
        g_ui_thread = std::this_thread::get_id();
        add_image_handlers();
        return {};
    }
    // First of all, while no other thread loads a library yet (the sign-in's worker loads
    // libcurl about now): a look-up or a thread made during such a load waits for it.
    gdk_calls();
    // The font configuration (its files and font caches) loads beside the start, or the
    // first window's first text would load it on this thread; fontconfig publishes it
    // atomically, so a text asking early is only slower. (A worker's load leaves a few
    // hundred bytes of fontconfig's behind: one more reason to load only with a display.)
    StartWorker fonts([](int) { FcInit(); });
    std::optional<StartWorker> beside;
    if (beside_start) {
        beside.emplace(beside_start);
    }
    CheckConnection check; // open until wx has started, whether it starts or not
    FrameworkStatus display = check_display(check);
    if (!display.ok()) {
        return display;
    }
    const int width = DisplayWidth(check.display, DefaultScreen(check.display));
    fonts.run(width);
    if (beside) {
        beside->run(width);
    }
    allow_x11_backend_only();
    wxApp::SetInstance(new HostApp);
    static char arg0[] = "vemtora";
    static char* argv[] = {arg0, nullptr};
    int argc = 1;
    // A toolkit that refuses to start must not show its complaint as a modal box (nobody
    // may be there to close it, and the host's thread would hang): the caller logs why.
    bool entered = false;
    {
        wxLogNull quiet;
        entered = wxEntryStart(argc, argv);
    }
    if (!entered) {
        // wxEntryStart has cleaned up the application object it was given.
        wxApp::SetInstance(nullptr);
        return {kFrameworkInitFailed, "the window toolkit could not be initialised"};
    }
    if (!wxTheApp || !wxTheApp->CallOnInit()) {
        wxEntryCleanup();
        return {kFrameworkInitFailed, "the window application could not be initialised"};
    }
    add_image_handlers();
    g_started = true;
    g_ui_thread = std::this_thread::get_id();
    return {};
}

} // namespace

// Every format the programs read: the artwork is PNG, the wait animation GIF, the gateway
// logos JPEG or PNG, the assistant's QR picture whatever its service sends (JPEG, PNG, GIF;
// BMP is built in). Registered once here, for the library and the assistant alike.
void add_image_handlers() {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) {
        wxImage::AddHandler(new wxPNGHandler);
    }
    if (!wxImage::FindHandler(wxBITMAP_TYPE_GIF)) {
        wxImage::AddHandler(new wxGIFHandler);
    }
    if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG)) {
        wxImage::AddHandler(new wxJPEGHandler);
    }
}

FrameworkStatus start_framework(const std::function<void(int)>& beside_start) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_status = start_locked(beside_start);
    return g_status;
}

bool on_framework_thread() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_started) {
        return std::this_thread::get_id() == g_ui_thread;
    }
    // A wx host that has not asked us yet: its main thread is the UI thread.
    return !wxTheApp || wxThread::IsMain();
}

FrameworkStatus framework_status() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_status;
}

int screen_width() {
    if (!framework_status().ok()) {
        return 0;
    }
    // The X screen's own width, as the primary screen's metrics on Windows: wx's monitor
    // list may still be empty (or a monitor smaller) right after the toolkit started.
    const auto screen = gdk_calls().screen_get_default;
    const auto width = gdk_calls().screen_get_width;
    if (screen && width) {
        if (void* s = screen()) {
            if (int w = width(s); w > 0) {
                return w;
            }
        }
    }
    if (wxDisplay::GetCount() == 0) {
        return 0;
    }
    return wxDisplay(0u).GetGeometry().GetWidth();
}

int screen_height() {
    if (!framework_status().ok() || wxDisplay::GetCount() == 0) {
        return 0;
    }
    return wxDisplay(0u).GetGeometry().GetHeight();
}

double font_resolution() {
    // GDK's screen resolution, as pango uses it for every widget's text
    const auto screen = gdk_calls().screen_get_default;
    const auto resolution = gdk_calls().screen_get_resolution;
    if (framework_status().ok() && screen && resolution) {
        if (void* s = screen()) {
            double dpi = resolution(s);
            if (dpi > 0) {
                return dpi;
            }
        }
    }
    return 96.0;
}

bool is_large_width(int screen_width) {
    return screen_width >= 1024;
}

bool is_large_screen() {
    return is_large_width(screen_width());
}

} // namespace platform::ui
