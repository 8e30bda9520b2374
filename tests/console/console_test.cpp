// VemtoraConsole run as a process from a program folder of its own.

#include <cstdlib>
#include <gtest/gtest.h>

#include "console/console.h"
#include "gateway/digest.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/process.h"
#include "tests/service/program_run.h"

namespace {

// The library's boxes must not wait for a cashier here: without a display they are logged
// and answer at once.
[[maybe_unused]] const bool g_noDisplay = [] { return unsetenv("DISPLAY") == 0; }();

using Texts = std::vector<std::string>;

constexpr const char* kUpdater = "VemtoraUpdate";

std::string encoded(const std::string& json) { return base64_encode(json, false); }

Texts lines_of(const std::string& text, const char* ending = "\n") {
    Texts lines;
    size_t at = 0;
    for (size_t end; (end = text.find(ending, at)) != std::string::npos;
         at = end + std::string(ending).size()) {
        lines.push_back(text.substr(at, end - at));
    }
    return lines;
}

bool wait_until(const std::function<bool()>& done, int ms) {
    for (int waited = 0; !done() && waited < ms; waited += 20) {
        platform::sleep_ms(20);
    }
    return done();
}

class Console : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder_.path().empty());
        ASSERT_TRUE(platform::copy_file(CONSOLE_PATH, path("VemtoraConsole")));
        install_library(LIBRARY_PATH);
    }
    void TearDown() override {
        // Every stand-in ends once released; none outlives its test. (A test that lets the
        // console start one waits for its start note first.)
        platform::write_file_atomic(path("release"), "");
        EXPECT_TRUE(wait_until([this] { return ended() == started(); }, 10000));
    }

    // Without it the console finds no updater to start, which changes nothing else.
    void install_updater(const std::string& name = kUpdater) {
        ASSERT_TRUE(platform::copy_file(UPDATER_STANDIN_PATH, path(name)));
        // An updater of an earlier test, not yet reaped, would hide ours.
        ASSERT_TRUE(wait_until([] { return !is_process_running(kUpdater); }, 15000))
            << "a VemtoraUpdate process is still running";
    }
    std::string path(const std::string& name) const { return folder_.path() + "/" + name; }
    void install_library(const char* file) {
        ASSERT_TRUE(platform::copy_file(file, path("libvemtora.so")));
    }
    ProgramRun run(const Texts& args) {
        // Well below the stand-in's wait: a console that waited for it would time out.
        return run_program(path("VemtoraConsole"), args, {}, 10000);
    }
    Texts updater_notes() const { return lines_of(file_text(path("updater_starts.txt"))); }
    size_t count_notes(const std::string& word) const {
        size_t n = 0;
        for (const std::string& line : updater_notes()) {
            n += line.rfind(word, 0) == 0;
        }
        return n;
    }
    size_t started() const { return count_notes("started "); }
    size_t ended() const { return count_notes("ended "); }
    // The console's log lines, GBK, from the level on.
    Texts log() const {
        Texts files, folders;
        platform::list_dir(path("Log"), files, folders);
        Texts lines;
        for (const std::string& f : files) {
            for (const std::string& line : lines_of(file_text(path("Log/" + f)), "\r\n")) {
                const size_t level = line.find(":  ");
                lines.push_back(level == std::string::npos ? line : line.substr(level + 3));
            }
        }
        return lines;
    }
    bool logged(const std::string& line) const {
        for (const std::string& l : log()) {
            if (l == line) {
                return true;
            }
        }
        return false;
    }

    TempFolder folder_;
};

const std::string kStartBanner =
    "VEMTORA_LOG_INFO " + gbk_text("@@@@@@@@@@@@@@@@ 启动VemToraConsole.exe @@@@@@@@@@@@@@@@@@@@@@");
const std::string kUpdaterBanner =
    "VEMTORA_LOG_INFO " + gbk_text("@@@@@@@@@@@@@@@@ VemtoraConsole.exe调用VemtoraUpdate.exe"
                                   "异步检查更新 @@@@@@@@@@@@@@@@@@@@@@");
const std::string kEndBanner =
    "VEMTORA_LOG_INFO " + gbk_text("@@@@@@@@@@@@@@@@ 退出VemToraConsole.exe @@@@@@@@@@@@@@@@@@@@@@");

Texts closing_lines(int code) {
    return {"VEMTORA_LOG_INFO VemToraConsole.exe main function's return code = " +
                std::to_string(code),
            kEndBanner, " "};
}

Texts tail(const Texts& lines, size_t n) {
    return lines.size() < n ? lines : Texts(lines.end() - static_cast<long>(n), lines.end());
}

TEST_F(Console, WithoutArgumentAsksForOne) {
    install_updater();
    const ProgramRun r = run({});
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.out, "Should input at least one parameter\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit_code, 0);
    const Texts lines = log();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), kStartBanner);
    EXPECT_TRUE(logged("VEMTORA_LOG_INFO Load libvemtora.so"));
    EXPECT_FALSE(logged("VEMTORA_Debug_Console after handler(gInputJson)"));
    EXPECT_EQ(tail(lines, 3), closing_lines(0));
    // Started before the argument was looked at.
    EXPECT_TRUE(logged(kUpdaterBanner));
    EXPECT_TRUE(wait_until([this] { return started() == 1; }, 15000));
}

struct RequestRow {
    const char* name;
    std::string request;
    int exit_code;
    std::string answer; // the last JSON answer the console printed, "" for none
};

// The preset answer ("9999", "操作失败") that the configuration box of a folder without
// configuration gives.
const char kPresetPayAnswer[] =
    "ewogICAicmVzdWx0Q29kZSIgOiAiOTk5OSIsCiAgICJyZXN1bHREZXNjIiA6ICLmk43kvZzlpLHotKUiCn0K";

void PrintTo(const RequestRow& row, std::ostream* os) { *os << row.name; }

const RequestRow kRequestRows[] = {
    // Requests that do not decode: an empty line (no answer came) and 1.
    {"empty_request", "", 1},
    {"not_base64", "@@@@", 1},
    {"array_top_level", encoded(R"(["00"])"), 1},
    {"unknown_code", encoded(R"({"operationCode":"10"})"), 1},
    // The library's result passes through: a revoke returns 0 whatever its outcome; without
    // configuration its box answers with the revoke's preset failure, the same two members.
    {"revoke", encoded(R"({"operationCode":"01","merId":"MER"})"), 0, kPresetPayAnswer},
    // Without configuration the pay flow ends at its first check; its box (not shown without a
    // display) answers with the preset failure.
    {"pay_not_paid", encoded(R"({"operationCode":"00","merId":"MER","ordAmt":"100"})"), 1,
     kPresetPayAnswer},
};

class ConsoleRequest : public Console, public ::testing::WithParamInterface<RequestRow> {};

TEST_P(ConsoleRequest, PrintsTheLastAnswerAndExitsWithTheResult) {
    const RequestRow& row = GetParam();
    // Further arguments are ignored.
    const ProgramRun r = run({row.request, "ignored"});
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.out, row.answer + "\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit_code, row.exit_code);
    EXPECT_TRUE(logged("VEMTORA_LOG_INFO Get vemtora_request request:" + row.request));
    const Texts lines = log();
    const Texts expected_tail = {"VEMTORA_Debug_Console after handler(gInputJson)",
                                 "VEMTORA_Debug_Console " + row.answer,
                                 "VEMTORA_Debug_Console GetLastError"};
    Texts got = tail(lines, 6);
    ASSERT_EQ(got.size(), 6u);
    got[2] = got[2].substr(0, expected_tail[2].size());
    EXPECT_EQ(Texts(got.begin(), got.begin() + 3), expected_tail);
    EXPECT_EQ(Texts(got.begin() + 3, got.end()), closing_lines(row.exit_code));
}

INSTANTIATE_TEST_SUITE_P(Requests, ConsoleRequest, ::testing::ValuesIn(kRequestRows),
                         [](const auto& info) { return std::string(info.param.name); });

struct MissingRow {
    const char* name;
    const char* library; // null: no library in the folder
    Texts args;
    const char* log_mentions;
};

void PrintTo(const MissingRow& row, std::ostream* os) { *os << row.name; }

const MissingRow kMissingRows[] = {
    {"no_library", nullptr, {"e30="}, "Can not load libvemtora.so"},
    {"no_json_registration", NO_ENTRIES_LIBRARY_PATH, {"e30="}, "vemtora_responseJson_callback"},
    // The library's registration would say so on standard output, had it been called.
    {"no_request_entry", NO_REQUEST_LIBRARY_PATH, {"e30="}, "vemtora_request"},
    {"no_request_entry_without_argument", NO_REQUEST_LIBRARY_PATH, {}, "vemtora_request"},
};

class ConsoleMissingLibrary : public Console, public ::testing::WithParamInterface<MissingRow> {};

TEST_P(ConsoleMissingLibrary, LogsWhatIsMissingCallsNothingAndFails) {
    const MissingRow& row = GetParam();
    if (row.library) {
        install_library(row.library);
    } else {
        ASSERT_TRUE(platform::remove_file(path("libvemtora.so")));
    }
    const ProgramRun r = run(row.args);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.exit_code, 0);
    bool mentioned = false;
    for (const std::string& line : log()) {
        mentioned |= line.rfind("VEMTORA_LOG_ERROR ", 0) == 0 &&
                     line.find(row.log_mentions) != std::string::npos;
    }
    EXPECT_TRUE(mentioned);
    EXPECT_EQ(tail(log(), 3), closing_lines(r.exit_code));
}

INSTANTIATE_TEST_SUITE_P(Libraries, ConsoleMissingLibrary, ::testing::ValuesIn(kMissingRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Console, StartsTheUpdaterAndDoesNotWaitForIt) {
    install_updater();
    // The stand-in waits for its release, which comes only after the console has ended and
    // its output was read to the end.
    const ProgramRun r = run({encoded(R"({"operationCode":"01"})")});
    EXPECT_FALSE(r.timed_out) << "the console or its updater held the output open";
    EXPECT_EQ(r.exit_code, 0);
    ASSERT_TRUE(wait_until([this] { return started() == 1; }, 15000));
    EXPECT_EQ(updater_notes()[0].rfind("started VemtoraUpdate ", 0), 0u);
    EXPECT_EQ(ended(), 0u) << "the updater still runs after the console ended";
    EXPECT_TRUE(is_process_running(kUpdater));
    EXPECT_TRUE(logged(kUpdaterBanner));
}

struct RunningRow {
    const char* name;
    const char* running_name; // the program already running
    bool console_starts_one;
};

void PrintTo(const RunningRow& row, std::ostream* os) { *os << row.name; }

const RunningRow kRunningRows[] = {
    {"updater_running", "VemtoraUpdate", false},
    // The executable's name is compared exactly.
    {"name_differs_in_case", "vemtoraUpdate", true},
    {"longer_name", "VemtoraUpdater", true},
};

class ConsoleUpdaterRunning : public Console, public ::testing::WithParamInterface<RunningRow> {};

TEST_P(ConsoleUpdaterRunning, StartsOneOnlyWhenNoneOfThatNameRuns) {
    const RunningRow& row = GetParam();
    install_updater();
    const std::string running = path(row.running_name);
    if (running != path(kUpdater)) {
        install_updater(row.running_name);
    }
    platform::ChildProcess first;
    ASSERT_TRUE(first.start(running, {}));
    ASSERT_TRUE(wait_until([this] { return started() == 1; }, 15000));

    const ProgramRun r = run({});
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(logged(kUpdaterBanner), row.console_starts_one);
    if (row.console_starts_one) {
        ASSERT_TRUE(wait_until([this] { return started() == 2; }, 15000));
        EXPECT_EQ(updater_notes().back().rfind("started VemtoraUpdate ", 0), 0u);
    } else {
        // The banner comes before the start, so its absence shows none was started.
        EXPECT_EQ(started(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Updaters, ConsoleUpdaterRunning, ::testing::ValuesIn(kRunningRows),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
