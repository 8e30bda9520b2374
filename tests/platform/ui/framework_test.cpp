// Starting the framework inside a host that is no wx program (a program of its own, run
// once per case): no display, a display that does not open, then the real one; the layer
// serves such a program no resources but those it adds.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/ui/rig/ui_rig.h"

namespace {

// An Xvfb that ends at its first reset, i.e. as soon as its last client leaves: a layer
// that lets go of the display between its check and the toolkit's own connection leaves
// the toolkit nothing to connect to. Stopped when it goes.
struct EndingServer {
    pid_t pid = -1;
    std::string display;
    explicit EndingServer(int width) {
        int fds[2];
        if (pipe(fds) != 0) {
            return;
        }
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            int null_fd = open("/dev/null", O_RDWR);
            dup2(null_fd, 1);
            dup2(null_fd, 2);
            const std::string fd = std::to_string(fds[1]);
            const std::string screen = std::to_string(width) + "x768x24";
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
                   "-nolisten", "tcp", "-terminate", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') {
            number += c;
        }
        close(fds[0]);
        if (!number.empty()) {
            display = ":" + number;
        }
    }
    ~EndingServer() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

class FrameworkTest : public ui_rig::UiTest {};

TEST_F(FrameworkTest, StartsOnDemandInAPlainHostAndFailsCleanlyWithoutDisplay) {
    std::string output;
    int status = ui_rig::run_program(ui_rig::test_program("ui_framework_probe"),
                                     {ui_rig::display_name()}, {}, 20000, output);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("unset 1 no display: DISPLAY is not set\n"), std::string::npos) << output;
    EXPECT_NE(output.find("missing 1 cannot open display \":4321\"\n"), std::string::npos)
        << output;
    EXPECT_NE(output.find("dialog-without-display -1\n"), std::string::npos) << output;
    EXPECT_NE(output.find("real 0 \n"), std::string::npos) << output;
    EXPECT_NE(output.find("library-icon 0\n"), std::string::npos) << output;
    EXPECT_NE(output.find("again 0 \n"), std::string::npos) << output;
    EXPECT_NE(output.find("beside 1 screen-width worker\n"), std::string::npos) << output;
    EXPECT_NE(output.find("dialog-ended-in-init 7\n"), std::string::npos) << output;
    EXPECT_NE(output.find("dialog-shown 8\n"), std::string::npos) << output;
    EXPECT_NE(output.find("other-thread 3 "), std::string::npos) << output;
}

} // namespace

namespace {

// The console is the display's first client: its start must not let the display go before
// the toolkit holds it, or the sign-in wait finds no window framework (small layout, or
// none) at a large screen.
TEST(FrameworkStart, KeepsTheDisplayOfItsCheckUntilTheToolkitHoldsIt) {
    EndingServer server(1024);
    ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
    std::string output;
    int status = ui_rig::run_program(ui_rig::test_program("ui_framework_probe"),
                                     {"--only-client", server.display}, {}, 20000, output);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ("only-client 0 \nwidth 1024\n", output);
}

} // namespace
