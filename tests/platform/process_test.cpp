#include "platform/dynamic_library.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/program_paths.h"

#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

const std::string kChild = exe_dir() + "/platform_test_child";

bool wait_for_file(const std::string& path, int ms) {
    for (int i = 0; i < ms / 10; ++i) {
        if (platform::file_exists(path)) {
            return true;
        }
        platform::sleep_ms(10);
    }
    return platform::file_exists(path);
}

} // namespace

TEST(ChildProcess, ReportsExitCodeOnceEnded) {
    platform::ChildProcess child;
    ASSERT_TRUE(child.start(kChild, {"7", "50"}));
    int code = -1;
    EXPECT_TRUE(child.running(code));
    while (child.running(code)) {
        platform::sleep_ms(5);
    }
    EXPECT_EQ(code, 7);
    EXPECT_FALSE(child.running(code));
    EXPECT_EQ(code, 7);
}

TEST(ChildProcess, MissingProgramFailsToStart) {
    platform::ChildProcess child;
    EXPECT_FALSE(child.start("/nonexistent/VemtoraConsole", {}));
    int code = 0;
    EXPECT_FALSE(child.running(code));
}

TEST(StartDetached, DoesNotHoldTheParentsPipes) {
    // A caller that reads our output to its end must not wait for the detached program:
    // the write end of a pipe is open here while the program starts; if the program
    // inherited it, reading to the end would wait the program's 1.5 s out.
    const std::string marker = "/tmp/vemtora_detached_" + std::to_string(getpid());
    std::remove(marker.c_str());
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(platform::start_detached(kChild, {"0", "1500", marker}));
    close(fds[1]);
    char buffer[16];
    EXPECT_EQ(read(fds[0], buffer, sizeof buffer), 0); // our own end: closed at once
    close(fds[0]);
    auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(elapsed, std::chrono::milliseconds(1000)); // not waited for
    EXPECT_FALSE(platform::file_exists(marker));
    EXPECT_TRUE(wait_for_file(marker, 5000)); // but it ran
    std::remove(marker.c_str());
    EXPECT_FALSE(platform::start_detached("/nonexistent/VemtoraUpdate", {}));
}

TEST(IsProcessRunning, InAFolderCountsOnlyExecutablesThatLieThere) {
    const std::string dir = exe_dir();
    EXPECT_TRUE(platform::is_process_running_in("platform_test", dir));
    EXPECT_TRUE(platform::is_process_running_in("platform_test", dir + "/."));
    EXPECT_FALSE(platform::is_process_running_in("platform_test", dir + "/sub"));
    EXPECT_FALSE(platform::is_process_running_in("platform_test", "/"));
    // A folder named through a link is the folder it resolves to.
    const std::string link = "/tmp/vemtora_probe_link_" + std::to_string(getpid());
    ASSERT_EQ(symlink(dir.c_str(), link.c_str()), 0);
    EXPECT_TRUE(platform::is_process_running_in("platform_test", link));
    std::remove(link.c_str());
}

TEST(IsProcessRunning, ComparesTheExecutableNameExactly) {
    EXPECT_TRUE(platform::is_process_running("platform_test"));
    EXPECT_FALSE(platform::is_process_running("platform_tes"));
    EXPECT_FALSE(platform::is_process_running("platform_test_"));
    EXPECT_FALSE(platform::is_process_running(""));
    // A name of its own, since other tests run the child at the same time.
    const std::string name = "vemtora_probe_" + std::to_string(getpid());
    const std::string copy = "/tmp/" + name;
    ASSERT_TRUE(platform::copy_file(kChild, copy));
    platform::ChildProcess child;
    ASSERT_TRUE(child.start(copy, {"0", "400"}));
    EXPECT_TRUE(platform::is_process_running(name));
    int code;
    while (child.running(code)) {
        platform::sleep_ms(5);
    }
    EXPECT_FALSE(platform::is_process_running(name));

    // Ended but not reaped yet: no longer running.
    platform::ChildProcess zombie;
    ASSERT_TRUE(zombie.start(copy, {"0", "0"}));
    platform::sleep_ms(300); // ended by now; nobody has waited for it
    EXPECT_FALSE(platform::is_process_running(name));
    while (zombie.running(code)) {
        platform::sleep_ms(5);
    }
    std::remove(copy.c_str());
}

TEST(DynamicLibrary, ReportsMissingLibraryAndEntry) {
    platform::DynamicLibrary missing;
    EXPECT_FALSE(missing.open("libvemtora_does_not_exist.so"));
    EXPECT_FALSE(missing.error().empty());
    EXPECT_EQ(missing.symbol("x"), nullptr);

    platform::DynamicLibrary libm;
    ASSERT_TRUE(libm.open("libm.so.6"));
    using Cos = double (*)(double);
    Cos cos_fn = libm.entry<Cos>("cos");
    ASSERT_NE(cos_fn, nullptr);
    EXPECT_DOUBLE_EQ(cos_fn(0.0), 1.0);
    EXPECT_EQ(libm.symbol("no_such_entry_here"), nullptr);
    EXPECT_FALSE(libm.error().empty());
}
