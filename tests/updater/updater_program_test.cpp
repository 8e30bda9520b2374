// VemtoraUpdate as a process in a program folder of its own, against the update service
// double: its log lines, the wait for a running console, the start-up failure without a
// display, and the console starting it.

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>

#include <gtest/gtest.h>

#include "gateway/gateway.h"
#include "platform/platform.h"
#include "tests/fakes/update/fake_update_service.h"
#include "tests/service/program_run.h"
#include "tests/updater/kill_at_call.h"

namespace {

using Texts = std::vector<std::string>;
using fakeupd::FakeUpdateService;

void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Subfolders are left out, so an empty result means no files, not an empty folder.
Texts names_in(const std::string& dir) {
    Texts files, folders;
    platform::list_dir(dir, files, folders);
    return files;
}

std::string today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

// The lines of a log file from the level on (the time stamp cut off); every line must end
// in CR LF.
Texts log_lines(const std::string& file) {
    const std::string text = file_text(file);
    Texts lines;
    size_t at = 0;
    // After the loop, at stands just behind the last CR LF. It equals the text's size only when
    // nothing follows that line break, which the check below relies on; an empty text gives no
    // lines and passes.
    for (size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
        const std::string line = text.substr(at, end - at);
        const size_t level = line.find(":  ");
        // Skips the three characters of the separator: "x:  UPDATE_LOG_INFO a" becomes
        // "UPDATE_LOG_INFO a". A line without a separator, such as a later line of a request body,
        // is kept whole.
        lines.push_back(level == std::string::npos ? line : line.substr(level + 3));
    }
    EXPECT_EQ(at, text.size()) << "a line without CR LF in " << file;
    return lines;
}

// A multi-line text as the log holds it: one entry per line, the last line break included.
Texts log_lines_of_text(const std::string& text) {
    Texts lines;
    size_t at = 0;
    for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        lines.push_back(text.substr(at, end - at));
    }
    // The rest is added even when empty: "a\nb\n" gives "a", "b" and "", and a text without a line
    // break gives one entry.
    lines.push_back(text.substr(at));
    return lines;
}

bool starts_with(const std::string& text, const std::string& head) {
    // compare stops at the end of a shorter text, so a text shorter than head gives false.
    return text.compare(0, head.size(), head) == 0;
}

bool wait_until(const std::function<bool()>& done, int ms) {
    // Only the sleeps count towards ms, so a slow done() makes the wait longer. With ms = 100
    // there are at most five sleeps, and done() is asked once more at the end.
    for (int waited = 0; !done() && waited < ms; waited += 20) {
        platform::sleep_ms(20);
    }
    return done();
}

std::string name_of(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

std::string folder_of(const std::string& path) {
    return path.substr(0, path.rfind('/'));
}

const std::string kStart =
    "UPDATE_LOG_INFO " + gbk_text("@@@@@@@@@@@@@@@@ 启动VemToraUpdate.exe @@@@@@@@@@@@@@@@@@@@@@");
const std::string kEnd =
    "UPDATE_LOG_INFO " + gbk_text("@@@@@@@@@@@@@@@@ 退出VemToraUpdate.exe @@@@@@@@@@@@@@@@@@@@@@");

class UpdateProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(platform::copy_file(UPDATER_PATH, path("VemtoraUpdate")));
        // Written as a Windows editor saves it.
        write_bytes(path("vemtora_config.ini"), "server_url=http://gateway.test\r\n"
                                                "softpos_version_id=2.1.0\r\n"
                                                "update_version_id=17\r\n");
        write_bytes(path("serviceconfig.ini"), "update_url=" + service_.https_url() +
                                                   "\r\nca_file=" + service_.ca_file() + "\r\n");
    }
    void TearDown() override { platform::write_file_atomic(path("release"), ""); }

    std::string path(const std::string& name) const { return folder_.path() + "/" + name; }
    std::string update_log() const { return path("Log/" + today() + "_update.log"); }
    // The tests pass this to each program they run, so the console test's updater gets it by way
    // of the console. The give-up test asks for fewer looks.
    Texts env(const std::string& looks = "11") const {
        return {"VEMTORA_UPDATE_WAIT_MS=100",
                "VEMTORA_UPDATE_LOOKS=" + looks, "VEMTORA_UPDATE_CONSOLE_DIR=" + folder_.path()};
    }
    // Call this before the updater runs. The answer is kept in service_answer_ because the log is
    // later compared with its exact text.
    void offer_one_file() {
        service_answer_ =
            FakeUpdateService::upgrade_answer({service_.offer("notes.txt", "new notes")});
        service_.push_answer(service_answer_);
    }
    // Counts only an updater of this test's folder, so those of tests running in parallel do not
    // matter.
    bool updater_runs() const {
        return platform::is_process_running_in("VemtoraUpdate", folder_.path());
    }

    FakeUpdateService service_;
    TempFolder folder_;
    std::string service_answer_;
};

TEST_F(UpdateProgram, InstallsAndLogsItsRunInItsOwnLog) {
    offer_one_file();
    const ProgramRun r = run_program(path("VemtoraUpdate"), {}, env(), 60000);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(file_text(path("notes.txt")), "new notes");
    EXPECT_EQ(names_in(path("update")), Texts{});

    const auto checks = service_.update_checks();
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].member("softVersion"), "2.1.0"); // the CR is no part of the value
    EXPECT_EQ(checks[0].member("version"), "17");

    // The request body's own line breaks are in the file too, as CR LF.
    const Texts body = log_lines_of_text(checks[0].body);
    // The first body line shares its entry with the prefix, and the others stand alone: a body of
    // "{", "x" and "}" gives three entries, the first ending in "request:{".
    Texts expected{kStart, "UPDATE_LOG_INFO Send update request:" + body[0]};
    expected.insert(expected.end(), body.begin() + 1, body.end());
    expected.push_back("UPDATE_LOG_INFO Get update response:" + service_answer_);
    expected.push_back(kEnd);
    // A line with a single space follows the end banner and closes the log of a run.
    expected.push_back(" ");
    EXPECT_EQ(log_lines(update_log()), expected) << file_text(update_log());
    EXPECT_FALSE(platform::file_exists(path("Log/" + today() + "_vemtora.log")));
}

TEST_F(UpdateProgram, GivesUpWhileTheConsoleRunsAndKeepsTheDownloads) {
    offer_one_file();
    ASSERT_TRUE(platform::copy_file(STANDIN_PATH, path("VemtoraConsole")));
    platform::ChildProcess console;
    ASSERT_TRUE(console.start(path("VemtoraConsole"), {}));
    ASSERT_TRUE(
        wait_until([this] { return platform::file_exists(path("VemtoraConsole.ready")); }, 30000));
    const ProgramRun r = run_program(path("VemtoraUpdate"), {}, env("3"), 60000);
    // Giving up is still a normal end with exit code 0. What differs from an installation is that
    // notes.txt stays in the update folder and does not reach the program folder.
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_FALSE(platform::file_exists(path("notes.txt")));
    EXPECT_EQ(names_in(path("update")), Texts{"notes.txt"});
    const Texts lines = log_lines(update_log());
    ASSERT_GE(lines.size(), 2u);
    // The end banner is the last entry but one, before the single space. The size check above
    // keeps the unsigned index from wrapping around.
    EXPECT_EQ(lines[lines.size() - 2], kEnd);
    int code = 0;
    // The console must have outlived the updater, or the test would not show that it gave up
    // because of it.
    EXPECT_TRUE(console.running(code));
    platform::write_file_atomic(path("release"), "");
    EXPECT_TRUE(wait_until([&] { return !console.running(code); }, 10000));
}

TEST_F(UpdateProgram, WithoutSocketsOrDisplayTheFailureGoesToStandardErrorAndTheLog) {
    offer_one_file();
    // The launcher forbids IPv4 and IPv6 sockets and removes the display variables, then becomes
    // the updater, so the exit code and output are the updater's own.
    const ProgramRun r = run_program(NO_INET_PATH, {path("VemtoraUpdate")}, env(), 60000);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("Windows 通信端口初始化失败。"), std::string::npos) << r.err;
    // This line is the whole log: a start-up failure leaves neither the start nor the end banner.
    EXPECT_EQ(log_lines(update_log()),
              Texts{"UPDATE_LOG_ERROR " + gbk_text("Windows 通信端口初始化失败。")});
    EXPECT_TRUE(service_.update_checks().empty());
    EXPECT_FALSE(platform::file_exists(path("notes.txt")));
}

TEST_F(UpdateProgram, TheConsoleStartsItWhenNoneRuns) {
    ASSERT_TRUE(platform::copy_file(CONSOLE_PATH, path("VemtoraConsole")));
    ASSERT_TRUE(platform::copy_file(LIBRARY_PATH, path("libvemtora.so")));
    offer_one_file();
    // Another test's updater, not yet ended, would stop the console from starting ours.
    ASSERT_TRUE(wait_until([] { return !platform::is_process_running("VemtoraUpdate"); }, 30000))
        << "a VemtoraUpdate process is still running";
    const std::string banner =
        "VEMTORA_LOG_INFO " + gbk_text("@@@@@@@@@@@@@@@@ VemtoraConsole.exe调用VemtoraUpdate.exe"
                                       "异步检查更新 @@@@@@@@@@@@@@@@@@@@@@");
    const std::string console_log = path("Log/" + today() + "_vemtora.log");
    // A console elsewhere on the machine may start an updater of its own folder, which
    // lives for a moment; a console of ours that saw it started none and runs again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Without arguments the console only prints its complaint and ends, yet it starts the
        // updater on the way.
        const ProgramRun r = run_program(path("VemtoraConsole"), {}, env(), 60000);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, "Should input at least one parameter\n");
        const Texts lines = log_lines(console_log);
        // The banner is the sign that the console started an updater; without it the loop tries
        // again after half a second.
        if (std::find(lines.begin(), lines.end(), banner) != lines.end()) {
            break;
        }
        platform::sleep_ms(500);
    }
    // The console does not wait for the updater, so its exit says nothing about the installation.
    // The single-space line, the last one of a run, shows that the log is complete.
    ASSERT_TRUE(wait_until(
        [this] {
            const Texts lines = log_lines(update_log());
            return !lines.empty() && lines.back() == " ";
        },
        60000))
        << file_text(update_log());
    EXPECT_TRUE(wait_until([this] { return !updater_runs(); }, 10000));
    EXPECT_EQ(file_text(path("notes.txt")), "new notes");
    // However many times the console ran, just one updater may have asked the service.
    EXPECT_EQ(service_.update_checks().size(), 1u);

    const Texts update = log_lines(update_log());
    // Covers the fixed indexes 0 and 1 and the one counted from the end below.
    ASSERT_GE(update.size(), 4u);
    EXPECT_EQ(update[0], kStart);
    // Only the opening line of the request is compared; the rest of the body follows as entries of
    // its own.
    EXPECT_EQ(update[1], "UPDATE_LOG_INFO Send update request:{");
    EXPECT_NE(std::find(update.begin(), update.end(),
                        "UPDATE_LOG_INFO Get update response:" + service_answer_),
              update.end());
    EXPECT_EQ(update[update.size() - 2], kEnd);
    // The console's lines stay in the library's file, the updater's in its own.
    const Texts console = log_lines(console_log);
    EXPECT_NE(std::find(console.begin(), console.end(), banner), console.end());
    for (const std::string& line : console) {
        EXPECT_FALSE(starts_with(line, "UPDATE_LOG")) << line;
    }
}

// ---- an install cut short --------------------------------------------------------------

// Where the updater is killed: after the occurrence-th successful call of a kind whose path
// `at` accepts (folder: the program folder).
struct KillRow {
    const char* name;
    SeenCall::Kind kind;
    bool (*at)(const std::string& folder, const std::string& path);
    int occurrence;
    int new_when_killed; // targets that were new at that point
    bool new_after;      // every target new after the next start, else every one old
};

void PrintTo(const KillRow& row, std::ostream* os) {
    *os << row.name;
}

constexpr int kTargets = 8; // f0 .. f7; the even ones replace files, the odd ones are new

bool is_journal(const std::string& folder, const std::string& path) {
    return path == folder + "/update.journal";
}
bool is_target(const std::string& folder, const std::string& path) {
    const std::string name = name_of(path);
    return folder_of(path) == folder && name.size() == 2 && name[0] == 'f';
}
// A file beside a target: one the install makes on its way.
bool is_beside_a_target(const std::string& folder, const std::string& path) {
    const std::string name = name_of(path);
    return folder_of(path) == folder && name.size() > 2 && name[0] == 'f' && name[2] == '.';
}
bool is_second_name(const std::string& folder, const std::string& path) {
    return is_beside_a_target(folder, path) && path.find(".old") != std::string::npos;
}

const KillRow kKillRows[] = {
    {"journal_written_before_staging", SeenCall::kRename, is_journal, 1, 0, false},
    {"third_file_staged", SeenCall::kCreate, is_beside_a_target, 3, 0, false},
    {"last_file_staged", SeenCall::kCreate, is_beside_a_target, kTargets, 0, false},
    {"journal_says_the_renames_begin", SeenCall::kRename, is_journal, 2, 0, true},
    {"first_rename", SeenCall::kRename, is_target, 1, 1, true},
    {"half_renamed", SeenCall::kRename, is_target, kTargets / 2, kTargets / 2, true},
    {"all_renamed", SeenCall::kRename, is_target, kTargets, kTargets, true},
    {"second_names_going", SeenCall::kUnlink, is_second_name, 2, kTargets, true},
};

class CutShortInstall : public UpdateProgram {
protected:
    static std::string target(int i) { return "f" + std::to_string(i); }
    static std::string old_bytes(int i) { return "old " + target(i); }
    static std::string new_bytes(int i) {
        return "new " + target(i) + std::string(static_cast<size_t>(20000 * i), 'x');
    }
    // The even targets are there with their old bytes; every target is offered.
    void offer_targets() {
        std::vector<fakeupd::Offer> offers;
        for (int i = 0; i < kTargets; ++i) {
            if (i % 2 == 0) {
                write_bytes(path(target(i)), old_bytes(i));
                ::chmod(path(target(i)).c_str(), 0640);
            }
            offers.push_back(service_.offer(target(i), new_bytes(i)));
        }
        service_.push_answer(FakeUpdateService::upgrade_answer(offers));
    }
    Texts traced_env() const {
        Texts extra = env();
        // The leak check cannot stop the threads of a traced process.
        const char* asan = std::getenv("ASAN_OPTIONS");
        extra.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0");
        return extra;
    }
    std::function<bool(const SeenCall&)> at(SeenCall::Kind kind,
                                            bool (*where)(const std::string&, const std::string&)) {
        const std::string folder = folder_.path();
        return [kind, where, folder](const SeenCall& call) {
            return call.kind == kind && where(folder, call.path);
        };
    }
    // How many targets hold their new bytes; every other one holds its old bytes (or, when it
    // is new, is no file).
    int new_targets() const {
        int count = 0;
        for (int i = 0; i < kTargets; ++i) {
            const std::string bytes = file_text(path(target(i)));
            const bool absent = !platform::file_exists(path(target(i)));
            if (bytes == new_bytes(i)) {
                ++count;
            } else {
                EXPECT_TRUE(i % 2 == 0 ? bytes == old_bytes(i) : absent) << target(i);
            }
        }
        return count;
    }
    // Started again with the service offering nothing: every target all new or all old, with
    // its mode, nothing of the install left beside them, update/ empty.
    void start_again_and_expect(bool all_new) {
        const ProgramRun again = run_program(path("VemtoraUpdate"), {}, env(), 60000);
        EXPECT_EQ(again.exit_code, 0);
        EXPECT_EQ(new_targets(), all_new ? kTargets : 0);
        for (int i = 0; i < kTargets; i += 2) {
            struct stat st;
            ASSERT_EQ(::stat(path(target(i)).c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0640u) << target(i);
        }
        Texts expected{"VemtoraUpdate", "serviceconfig.ini", "vemtora_config.ini"};
        for (int i = 0; i < kTargets; ++i) {
            if (i % 2 == 0 || all_new) {
                expected.push_back(target(i));
            }
        }
        Texts files = names_in(folder_.path());
        std::sort(files.begin(), files.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(files, expected);
        EXPECT_EQ(names_in(path("update")), Texts{});
    }
};

class KilledInstall : public CutShortInstall, public ::testing::WithParamInterface<KillRow> {};

// Killed at points of its staging and of its renames, then started again with the service
// offering nothing: every target is all old or all new, and nothing the install made beside
// the targets is left.
TEST_P(KilledInstall, TheNextStartLeavesEveryTargetAllOldOrAllNew) {
    const KillRow& row = GetParam();
    offer_targets();
    const KillOutcome killed = run_and_kill_at(path("VemtoraUpdate"), traced_env(),
                                               at(row.kind, row.at), row.occurrence);
    ASSERT_EQ(killed.error, "");
    ASSERT_TRUE(killed.killed) << "the point was never reached; exit code " << killed.exit_code;
    EXPECT_EQ(new_targets(), row.new_when_killed);
    start_again_and_expect(row.new_after);
}

// A rename that fails once the renames began (a folder appeared where a new file goes) puts
// every renamed target back; a kill while it does so is undone by the next start as well.
TEST_F(CutShortInstall, ARenameThatFailsIsUndoneAlsoAcrossAKill) {
    struct Row {
        const char* name;
        std::vector<TracePoint> kill; // none: the run ends by itself
        int new_when_ended;
    };
    const std::string blocked = path(target(5));
    const Row rows[] = {
        {"undone_while_running", {}, 0},
        // f0 to f4 renamed, f5 failed; the journal says the renames are being undone.
        {"killed_once_the_undoing_began", {{at(SeenCall::kRename, is_journal), 3, nullptr}}, 5},
        // f0 has its old file back.
        {"killed_after_the_first_target_was_put_back",
         {{at(SeenCall::kRename, is_target), 6, nullptr}},
         4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        offer_targets();
        std::vector<TracePoint> points = row.kill;
        points.push_back({at(SeenCall::kRename, is_journal), 2,
                          [&] { ASSERT_EQ(::mkdir(blocked.c_str(), 0755), 0); }});
        const KillOutcome outcome = run_traced(path("VemtoraUpdate"), traced_env(), points);
        ASSERT_EQ(outcome.error, "");
        EXPECT_EQ(outcome.killed, !row.kill.empty()) << outcome.exit_code;
        EXPECT_EQ(new_targets(), row.new_when_ended);
        start_again_and_expect(false);
        // The folder in the way is not the install's: it stays, and goes with the test.
        ASSERT_TRUE(platform::dir_exists(blocked));
        ASSERT_EQ(::rmdir(blocked.c_str()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Points, KilledInstall, ::testing::ValuesIn(kKillRows),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
