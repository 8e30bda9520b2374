#include "gateway/logger.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "platform/files.h"
#include "platform/owners/file.h"
#include "platform/program_paths.h"

namespace {

std::string today() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[16];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d", &local);
    return buffer;
}

std::string read_all(const std::string& path) {
    std::string content;
    platform::read_file(path, content);
    return content;
}

std::string run(const std::string& command) {
    std::string out;
    PipePtr pipe(popen(command.c_str(), "r"));
    if (!pipe) {
        return out;
    }
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe.get())) {
        out.append(buffer, n);
    }
    return out;
}

// A program folder of its own: a copy of log_probe in a new temporary folder.
class ProbeFolder : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vemtora_log_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        ASSERT_TRUE(platform::copy_file(exe_dir() + "/log_probe", dir_ + "/probe"));
    }
    void TearDown() override { ASSERT_EQ(std::system(("rm -rf '" + dir_ + "'").c_str()), 0); }
    std::string dir_;
};

} // namespace

TEST(Logger, FileIsNamedByTheDayAndTheSuffix) {
    EXPECT_EQ(log_file_name(), today() + "_vemtora.log");
}

TEST(Logger, LineIsTimeLevelMessageWithCrLf) {
    const std::string marker = "line-format-" + std::to_string(getpid());
    ASSERT_EQ(write_log(marker + "\nsecond line", "VEMTORA_LOG_INFO"), 1);
    const std::string content = read_all(log_dir() + "/" + log_file_name());
    const std::regex line("(^|\n)(\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}):  VEMTORA_LOG_INFO " +
                          marker + "\r\nsecond line\r\n");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(content, m, line)) << content;
    EXPECT_EQ(m[2].str().substr(0, 10), today());
}

TEST(Logger, EmptyMessageStillWritesTheLine) {
    const std::string level = "LEVEL-" + std::to_string(getpid());
    ASSERT_EQ(write_log("", level), 1);
    const std::string content = read_all(log_dir() + "/" + log_file_name());
    EXPECT_NE(content.find(":  " + level + " \r\n"), std::string::npos);
}

TEST(Logger, TwoThreadsLoseAndTearNoLine) {
    const std::string tag = "race-" + std::to_string(getpid()) + "-";
    constexpr int kLines = 3000;
    auto writer = [&](char who) {
        for (int i = 0; i < kLines; ++i) {
            write_log(tag + who + "-" + std::to_string(i) + "-" + std::string(40, who), "Debug");
        }
    };
    std::thread a(writer, 'a'), b(writer, 'b');
    a.join();
    b.join();
    std::istringstream lines(read_all(log_dir() + "/" + log_file_name()));
    std::map<char, int> seen;
    const std::regex whole(".*:  Debug " + tag + "([ab])-(\\d+)-([ab]{40})\r");
    for (std::string line; std::getline(lines, line);) {
        if (line.find(tag) == std::string::npos) {
            continue;
        }
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, whole)) << "torn line: " << line;
        EXPECT_EQ(m[3].str(), std::string(40, m[1].str()[0]));
        EXPECT_EQ(std::stoi(m[2].str()), seen[m[1].str()[0]]++) << "lost or reordered line";
    }
    EXPECT_EQ(seen['a'], kLines);
    EXPECT_EQ(seen['b'], kLines);
}

TEST_F(ProbeFolder, CreatesTheLogFolderOnDemandWithTheProgramsSuffix) {
    const std::string out = run("'" + dir_ + "/probe' hello ASSIST_LOG_INFO _assist");
    EXPECT_EQ(out, dir_ + "\n1\n");
    const std::string file = dir_ + "/Log/" + today() + "_assist.log";
    const std::string content = read_all(file);
    EXPECT_EQ(content.size(), std::string("2026-12-21 22:00:00:  ASSIST_LOG_INFO hello\r\n").size());
    EXPECT_NE(content.find(":  ASSIST_LOG_INFO hello\r\n"), std::string::npos);
    // a second line is appended, nothing is truncated
    run("'" + dir_ + "/probe' again ASSIST_LOG_INFO _assist");
    EXPECT_EQ(read_all(file).size(), 2 * content.size());
}

TEST_F(ProbeFolder, UnwritableFolderLosesTheLineSilently) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root writes everywhere";
    }
    ASSERT_EQ(std::system(("chmod 555 '" + dir_ + "'").c_str()), 0);
    EXPECT_EQ(run("'" + dir_ + "/probe' hello VEMTORA_LOG_INFO"), dir_ + "\n0\n");
    ASSERT_EQ(std::system(("chmod 755 '" + dir_ + "'").c_str()), 0);
}

TEST_F(ProbeFolder, LogFileThatCannotBeOpenedGivesZero) {
    // A folder where the day's file should be: the open fails, the line is lost.
    ASSERT_TRUE(platform::make_dir(dir_ + "/Log"));
    ASSERT_TRUE(platform::make_dir(dir_ + "/Log/" + today() + "_vemtora.log"));
    EXPECT_EQ(run("'" + dir_ + "/probe' hello VEMTORA_LOG_INFO"), dir_ + "\n0\n");
}
