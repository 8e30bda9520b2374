// A host program that is no wx program: it asks the layer for the framework the way the
// payment library does, with no display, a display that does not exist, and then the real
// one given as its argument, and prints what it got, one line a step. With --only-client
// DISPLAY it only starts the framework on that display and prints the screen's width.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/ui/ui.h"

namespace {

class ClosingDialog : public CDialog {
public:
    using CDialog::CDialog;
    bool end_in_init = false;

protected:
    bool OnInitDialog() override {
        if (end_in_init) {
            EndDialog(7);
        } else {
            SetTimer(1, 20);
        }
        return true;
    }
    void OnTimer(int) override { EndDialog(8); }
};

void print(const char* step, const platform::ui::FrameworkStatus& status) {
    std::printf("%s %d %s\n", step, status.code, status.text.c_str());
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--only-client") {
        // the first and only client of the display: start as the payment library does
        setenv("DISPLAY", argv[2], 1);
        print("only-client", platform::ui::start_framework());
        std::printf("width %d\n", platform::ui::screen_width());
        std::fflush(stdout);
        return 0;
    }
    if (argc < 2) {
        return 2;
    }
    // the work beside the toolkit's start: only for the start that starts it, once the
    // display opened, on a worker, with the screen's width, ended when the start returns
    int beside_calls = 0;
    int beside_width = 0;
    std::thread::id beside_thread;
    auto beside = [&](int width) {
        ++beside_calls;
        beside_width = width;
        beside_thread = std::this_thread::get_id();
    };
    unsetenv("DISPLAY");
    print("unset", platform::ui::start_framework(beside));
    setenv("DISPLAY", ":4321", 1);
    print("missing", platform::ui::start_framework(beside));
    ClosingDialog early(9300);
    std::printf("dialog-without-display %d\n", early.DoModal());
    setenv("DISPLAY", argv[1], 1);
    print("real", platform::ui::start_framework(beside));
    // a program that added no resources is served none, not the library's
    std::printf("library-icon %zu\n", platform::ui::find_resources("icon", 8011).size());
    print("again", platform::ui::start_framework(beside));
    std::printf("beside %d %s %s\n", beside_calls,
                beside_width == platform::ui::screen_width() ? "screen-width" : "other-width",
                beside_thread != std::this_thread::get_id() ? "worker" : "caller");
    std::string error;
    platform::ui::add_dialog_templates("dialog 61000 50 30 style popup\nend\n", error);
    ClosingDialog ends(61000);
    ends.end_in_init = true;
    std::printf("dialog-ended-in-init %d\n", ends.DoModal());
    ClosingDialog shown(61000);
    std::printf("dialog-shown %d\n", shown.DoModal());
    std::thread other([] { print("other-thread", platform::ui::start_framework()); });
    other.join();
    std::fflush(stdout);
    return 0;
}
