// VemtoraUpdate with a display on which it may not open network sockets: the start-up
// failure is the box, titled with the program's name, and the program ends once it is
// closed, without a log line.

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "tests/service/program_run.h"
#include "tests/ui/rig/ui_rig.h"

namespace {

// Standard output of a shell command, "" when it failed.
std::string output_of(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) {
            out.append(buffer, n);
        }
        if (pclose(pipe) != 0) {
            out.clear();
        }
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) {
        out.pop_back();
    }
    return out;
}

TEST(UpdateBox, WithADisplayTheStartUpFailureIsABoxAndNoLogLine) {
    std::string display, error;
    ASSERT_TRUE(ui_rig::start_x_server(800, 600, display, error)) << error;
    TempFolder folder;
    const std::string program = folder.path() + "/VemtoraUpdate";
    ASSERT_TRUE(platform::copy_file(UPDATER_PATH, program));

    std::string title;
    std::thread closer([&] {
        const std::string x = "DISPLAY=" + display + " ";
        const std::string window =
            output_of(x + "timeout 60 xdotool search --sync --name '^VemtoraUpdate$' | head -n 1");
        if (!window.empty()) {
            title = output_of(x + "xdotool getwindowname " + window);
            std::system((x + "xdotool windowfocus --sync " + window + " key Return").c_str());
        }
    });
    // The launcher takes the display away; env gives this one back.
    const ProgramRun r =
        run_program(NO_INET_PATH, {"/usr/bin/env", "DISPLAY=" + display, program}, {}, 90000);
    closer.join();
    EXPECT_EQ(title, "VemtoraUpdate");
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.find("通信端口"), std::string::npos) << r.err;
    EXPECT_FALSE(platform::dir_exists(folder.path() + "/Log"));
}

} // namespace
