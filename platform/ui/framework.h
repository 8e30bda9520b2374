#pragma once
// Starting the window framework (wxWidgets on GTK) on demand, inside a host that may not
// be a wx program, and what a dialog needs to know of the screen.

#include <functional>
#include <string>

namespace platform::ui {

// Result codes of start_framework.
constexpr int kFrameworkOk = 0;
constexpr int kFrameworkNoDisplay = 1;   // the X display cannot be opened (or none is named)
constexpr int kFrameworkInitFailed = 2;  // the toolkit refused to start
constexpr int kFrameworkWrongThread = 3; // the framework already runs on another thread

struct FrameworkStatus {
    int code = kFrameworkOk;
    std::string text; // empty when ok; else why, for the caller's log line
    bool ok() const { return code == kFrameworkOk; }
};

// Makes the framework usable on the calling thread: nothing when a wx application already
// runs there (the assistant, the window tests); else the first call checks that the
// display opens and starts wx. A failed start leaves nothing behind (but the font
// configuration, loaded for the process) and may be retried by a later call; a success is
// kept for the life of the process. Never aborts, never waits for a display. Every window
// of the layer calls it before it makes a window.
//
// The toolkit's start takes several milliseconds on the calling thread. When this call is
// the one that starts it, `beside_start` runs on a worker beside it, once the display has
// opened, with the X screen's width (as screen_width() will report it at the usual scale):
// work that needs no toolkit and no window, such as decoding a picture. It has ended when
// start_framework returns. The font configuration loads on a worker meanwhile.
FrameworkStatus start_framework(const std::function<void(int screen_width)>& beside_start = {});

// Registers the picture decoders of every format the programs read (PNG, GIF, JPEG; BMP is
// built in) once; start_framework does it. For code that decodes pictures without a window.
void add_image_handlers();

// True when the framework has not started yet or runs on the calling thread: the windows
// of the framework may be used from here. Any thread.
bool on_framework_thread();

// The result of the last start_framework call (kFrameworkNoDisplay before any call).
FrameworkStatus framework_status();

// Screen size in pixels; 0 x 0 before the framework runs.
int screen_width();
int screen_height();
// Dots per inch at which GTK renders fonts (96 unless the desktop says otherwise).
double font_resolution();
// The design's layout choice: the large layouts from 1024 pixels of screen width on.
bool is_large_width(int screen_width);
bool is_large_screen();

} // namespace platform::ui
