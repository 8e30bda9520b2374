#include "gateway/logger.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <sys/stat.h>
#include <sstream>
#include <thread>
#include <unistd.h>
#include <vector>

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

// A line longer than the cap is cut there with the marker and the number of bytes cut, so a
// huge request cannot grow the log by megabytes; the cut never halves a double-byte
// character. A line at the cap is written whole.
TEST_F(ProbeFolder, LongLineIsCutWithAMarker) {
    const std::string prefix = "2026-12-21 22:00:00:  VEMTORA_LOG_INFO ";
    const size_t room = kLogLineCap - prefix.size();
    const size_t ascii = (room - 1) % 2 == 0 ? 2 : 1; // lead bytes at ascii, ascii + 2, ...
    struct Row {
        const char* name;
        std::string message;
        std::string kept; // the message part written before the marker, or all of it
        bool cut;
    } rows[] = {
        {"at the cap", std::string(room, 'a'), std::string(room, 'a'), false},
        {"one byte over", std::string(room + 1, 'b'), std::string(room, 'b'), true},
        {"far over", std::string(100000, 'c'), std::string(room, 'c'), true},
        // "中" in GBK is D6 D0; the ASCII bytes first put a lead byte on the last place.
        {"double-byte character at the cut", std::string(ascii, 'x') + [] {
             std::string s;
             for (int i = 0; i < 40000; ++i) {
                 s += "\xd6\xd0";
             }
             return s;
         }(),
         "", true},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(std::system(("rm -rf '" + dir_ + "/Log'").c_str()), 0);
        ASSERT_EQ(run("'" + dir_ + "/probe' '" + row.message + "' VEMTORA_LOG_INFO"),
                  dir_ + "\n1\n");
        const std::string content = read_all(dir_ + "/Log/" + today() + "_vemtora.log");
        ASSERT_GT(content.size(), prefix.size());
        const std::string line = content.substr(prefix.size());
        const size_t marker = line.find(kLogCutMarker);
        EXPECT_EQ(marker != std::string::npos, row.cut);
        if (!row.cut) {
            EXPECT_EQ(line, row.message + "\r\n");
            continue;
        }
        const std::string kept = line.substr(0, marker);
        if (!row.kept.empty()) {
            EXPECT_EQ(kept, row.kept);
        } else {
            EXPECT_EQ(kept.size(), room - 1); // the lead byte that would be last is not kept
            EXPECT_EQ((kept.size() - ascii) % 2, 0u);
        }
        EXPECT_EQ(line.substr(marker),
                  kLogCutMarker + std::to_string(row.message.size() - kept.size()) +
                      " bytes]\r\n");
        EXPECT_LE(content.size(), kLogLineCap + 64);
    }
}

// The log holds requests and replies: its folder and files are readable by owner and group
// only, whatever the umask, and a folder or file an older version left open is closed.
TEST_F(ProbeFolder, LogFolderAndFileAreClosedToOthers) {
    const std::string file = dir_ + "/Log/" + today() + "_vemtora.log";
    auto mode_of = [](const std::string& path) {
        struct stat st {};
        return stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 07777u;
    };
    ASSERT_EQ(run("umask 000; '" + dir_ + "/probe' hello VEMTORA_LOG_INFO"), dir_ + "\n1\n");
    EXPECT_EQ(mode_of(dir_ + "/Log"), 0750u);
    EXPECT_EQ(mode_of(file), 0640u);

    ASSERT_EQ(chmod((dir_ + "/Log").c_str(), 0777), 0);
    ASSERT_EQ(chmod(file.c_str(), 0666), 0);
    ASSERT_EQ(run("'" + dir_ + "/probe' again VEMTORA_LOG_INFO"), dir_ + "\n1\n");
    EXPECT_EQ(mode_of(dir_ + "/Log") & 0007, 0u);
    EXPECT_EQ(mode_of(file) & 0007, 0u);

    // A umask that closes them to the group too does not decide their modes either.
    ASSERT_EQ(std::system(("rm -rf '" + dir_ + "/Log'").c_str()), 0);
    ASSERT_EQ(run("umask 077; '" + dir_ + "/probe' hello VEMTORA_LOG_INFO"), dir_ + "\n1\n");
    EXPECT_EQ(mode_of(dir_ + "/Log"), 0750u);
    EXPECT_EQ(mode_of(file), 0640u);
}

// Nothing outside the program folder is changed through a link in it: a Log link that leads
// out is neither written into nor changed in mode, nor is a day's file that is a link; the
// special bits of a Log folder of its own stay when it is closed to others.
TEST_F(ProbeFolder, LinksOutOfTheProgramFolderAreNeverFollowed) {
    auto mode_of = [](const std::string& path) {
        struct stat st {};
        return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0u;
    };
    char pattern[] = "/tmp/vemtora_elsewhere_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string elsewhere = pattern;
    const std::string log = dir_ + "/Log";
    const std::string file = log + "/" + today() + "_vemtora.log";

    // Log, a link to a folder open to all.
    ASSERT_EQ(chmod(elsewhere.c_str(), 01777), 0);
    ASSERT_EQ(symlink(elsewhere.c_str(), log.c_str()), 0);
    EXPECT_EQ(run("'" + dir_ + "/probe' hello VEMTORA_LOG_INFO"), dir_ + "\n0\n");
    EXPECT_EQ(mode_of(elsewhere), 01777u);
    std::vector<std::string> files, folders;
    ASSERT_TRUE(platform::list_dir(elsewhere, files, folders));
    EXPECT_TRUE(files.empty());

    // The day's file, a link to a file elsewhere.
    ASSERT_EQ(unlink(log.c_str()), 0);
    ASSERT_EQ(mkdir(log.c_str(), 0750), 0);
    ASSERT_TRUE(platform::write_file_atomic(elsewhere + "/target", "theirs\n"));
    ASSERT_EQ(chmod((elsewhere + "/target").c_str(), 0666), 0);
    ASSERT_EQ(symlink((elsewhere + "/target").c_str(), file.c_str()), 0);
    EXPECT_EQ(run("'" + dir_ + "/probe' hello VEMTORA_LOG_INFO"), dir_ + "\n0\n");
    EXPECT_EQ(read_all(elsewhere + "/target"), "theirs\n");
    EXPECT_EQ(mode_of(elsewhere + "/target"), 0666u);

    // A Log folder of its own with the sticky bit: closed to others, the bit kept.
    ASSERT_EQ(unlink(file.c_str()), 0);
    ASSERT_EQ(chmod(log.c_str(), 01777), 0);
    EXPECT_EQ(run("'" + dir_ + "/probe' hello VEMTORA_LOG_INFO"), dir_ + "\n1\n");
    EXPECT_EQ(mode_of(log), 01750u);
    EXPECT_EQ(mode_of(file), 0640u);
    ASSERT_EQ(std::system(("rm -rf '" + elsewhere + "'").c_str()), 0);
}

namespace {

// The messages of the lines in a log file, in order ("" for a line that is not whole).
std::vector<std::string> messages_in(const std::string& file) {
    std::vector<std::string> messages;
    const std::string content = read_all(file);
    const std::regex whole("\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}:  INFO (.*)");
    size_t from = 0;
    for (size_t end; (end = content.find("\r\n", from)) != std::string::npos; from = end + 2) {
        const std::string line = content.substr(from, end - from);
        std::smatch m;
        messages.push_back(std::regex_match(line, m, whole) ? m[1].str() : "");
    }
    if (from < content.size()) {
        messages.push_back("");  // a torn last line
    }
    return messages;
}

struct KeptFileCase {
    const char* name;
    std::vector<std::string> steps;     // log_probe --steps
    std::vector<std::string> today;     // the messages today's file holds afterwards
    std::vector<std::string> moved;     // and the file moved away, if any
    const char* moved_file = "Log/moved.log"; // in the program folder; "%DAY%" for today's name
};

// Case names in test output.
void PrintTo(const KeptFileCase& row, std::ostream* out) { *out << row.name; }

class KeptDayFile : public ProbeFolder, public ::testing::WithParamInterface<KeptFileCase> {
protected:
    // Runs the probe's steps; its output, one result a line.
    std::string steps(const std::vector<std::string>& steps) {
        std::string command = "'" + dir_ + "/probe' --steps";
        for (const std::string& step : steps) {
            command += " '" + step + "'";
        }
        return run(command);
    }
};

} // namespace

// The day's file stays open between lines, and still every line lands in the file that is at
// the day's path when it is written. In a program folder of its own, since these remove and
// move what they write.
TEST_P(KeptDayFile, EveryLineLandsInTheFileAtTheDaysPath) {
    const KeptFileCase& row = GetParam();
    const std::string out = steps(row.steps);
    EXPECT_EQ(out.find('0'), std::string::npos) << "a line was lost: " << out;
    EXPECT_EQ(messages_in(dir_ + "/Log/" + today() + "_vemtora.log"), row.today);
    if (!row.moved.empty()) {
        std::string moved = row.moved_file;
        if (const size_t day = moved.find("%DAY%"); day != std::string::npos) {
            moved.replace(day, 5, today() + "_vemtora.log");
        }
        EXPECT_EQ(messages_in(dir_ + "/" + moved), row.moved);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeptDayFile,
    ::testing::Values(
        KeptFileCase{"LinesFollowEachOther", {"log:a", "log:b", "log:c"}, {"a", "b", "c"}, {}},
        KeptFileCase{"FileDeletedBetweenLinesIsMadeAgain", {"log:a", "rm-file", "log:b"}, {"b"},
                     {}},
        KeptFileCase{"FolderRemovedWhileRunningIsMadeAgain",
                     {"log:a", "rm-dir", "log:b", "log:c"}, {"b", "c"}, {}},
        KeptFileCase{"FileMovedAwayKeepsItsLines", {"log:a", "mv-file:moved.log", "log:b"},
                     {"b"}, {"a"}},
        // The file still has a name and a link count of one: only its name at the path went.
        KeptFileCase{"NameRemovedFromAFileWithTwoNames",
                     {"log:a", "ln-file:moved.log", "rm-file", "log:b"}, {"b"}, {"a"}},
        KeptFileCase{"FileReplacedByAnotherOneAtItsPath", {"log:a", "over-file", "log:b"},
                     {"other", "b"}, {}},
        KeptFileCase{"FolderMovedAwayKeepsItsLines",
                     {"log:a", "mv-dir:OldLog", "log:b"}, {"b"}, {"a"},
                     "OldLog/%DAY%"},
        // A folder reached through a link that is pointed elsewhere between two lines.
        KeptFileCase{"LogFolderLinkPointedElsewhere",
                     {"link-log:FirstLog", "log:a", "log:b", "link-log:SecondLog", "log:c"}, {"c"},
                     {"a", "b"},
                     "FirstLog/%DAY%"},
        // A child shares the parent's open file and what watches its names: the child's line
        // after a move (to a file already there, so it makes no new name) must not hide the
        // move from the parent's next line.
        KeptFileCase{"MoveSeenByAChildAndByTheParentAfterIt",
                     {"log:a", "mv-file:moved.log", "over-file", "fork:b", "log:c"},
                     {"other", "b", "c"}, {"a"}}),
    [](const ::testing::TestParamInfo<KeptFileCase>& info) { return std::string(info.param.name); });

TEST_F(ProbeFolder, ANewDayStartsANewFile) {
    // 26 hours apart: the clock is read again for every line, so the date changes between
    // these two as it does at midnight.
    const std::string out = run("'" + dir_ + "/probe' --steps tz:AAA12 name log:yesterday"
                                " tz:BBB-14 name log:today");
    std::istringstream lines(out);
    std::string first, first_result, second, second_result;
    std::getline(lines, first);
    std::getline(lines, first_result);
    std::getline(lines, second);
    std::getline(lines, second_result);
    ASSERT_NE(first, second);
    EXPECT_EQ(first_result + second_result, "11");
    EXPECT_EQ(messages_in(dir_ + "/Log/" + first), std::vector<std::string>{"yesterday"});
    EXPECT_EQ(messages_in(dir_ + "/Log/" + second), std::vector<std::string>{"today"});
}

TEST_F(ProbeFolder, ThreadsWriteWholeLinesAlsoAcrossANewFile) {
    const std::string out = run("'" + dir_ + "/probe' --steps threads:4:400 rm-file threads:4:400");
    EXPECT_EQ(out, "1600\n1600\n");
    std::map<char, int> seen;
    for (const std::string& message : messages_in(dir_ + "/Log/" + today() + "_vemtora.log")) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(message, m, std::regex("([a-d])-(\\d+)-([a-d]{40})")))
            << "torn line: " << message;
        const char who = m[1].str()[0];
        EXPECT_EQ(m[3].str(), std::string(40, who));
        EXPECT_EQ(std::stoi(m[2].str()), seen[who]++) << "lost or reordered line";
    }
    for (char who : {'a', 'b', 'c', 'd'}) {
        EXPECT_EQ(seen[who], 400) << who;
    }
}
