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
    unsetenv("DISPLAY");
    print("unset", platform::ui::start_framework());
    setenv("DISPLAY", ":4321", 1);
    print("missing", platform::ui::start_framework());
    ClosingDialog early(9300);
    std::printf("dialog-without-display %d\n", early.DoModal());
    setenv("DISPLAY", argv[1], 1);
    print("real", platform::ui::start_framework());
    // a program that added no resources is served none, not the library's
    std::printf("library-icon %zu\n", platform::ui::find_resources("icon", 8011).size());
    print("again", platform::ui::start_framework());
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
