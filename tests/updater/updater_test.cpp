// The updater's steps in process, against the update service double, in temporary program
// folders: configuration, the update check, downloads and their checks, the wait for
// running consoles and the all-or-nothing install.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "gateway/gateway.h"
#include "platform/platform.h"
#include "tests/fakes/update/fake_update_service.h"
#include "tests/service/program_run.h"
#include "updater/updater.h"

namespace {

using Texts = std::vector<std::string>;
using fakeupd::FakeUpdateService;
using fakeupd::Offer;
using fakeupd::ServedFile;

// The literal is split after \x7f because a hex escape takes every hex digit that follows, so the
// E of ELF would become part of the number. Contents that begin with kElf are expected to be
// installed with mode 0755 when they are new, see VemtoraNew below.
const std::string kElf = std::string("\x7f") + "ELF\x02\x01\x01 program bytes";

// Binary mode keeps CR LF and control bytes as given, and trunc replaces an earlier row's
// contents. The stream closes on return, so the code under test then reads the complete file.
void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A file that cannot be read gives "<missing>", not "", so an expectation of "" proves that an
// empty file is there. AnEmptyFileIsInstalled depends on this difference.
std::string bytes_of(const std::string& path) {
    std::string content;
    return platform::read_file(path, content) ? content : std::string("<missing>");
}

// The mask 07777 cuts the file type off st_mode and keeps the permission, set-id and sticky bits.
// A path that cannot be examined gives 0, which no test here expects as a mode.
mode_t mode_of(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Waits at most 1500 times 20 ms, about 30 seconds, for a started process to create its file. The
// result comes from one more look after the loop, so a file that appears during the last sleep
// still counts.
bool wait_for_file(const std::string& file) {
    for (int i = 0; i < 1500 && !platform::file_exists(file); ++i) {
        platform::sleep_ms(20);
    }
    return platform::file_exists(file);
}

Texts names_in(const std::string& dir) {
    Texts files, folders;
    platform::list_dir(dir, files, folders);
    // Folders are merged into the same list and the whole is sorted, so one comparison covers both
    // kinds and does not depend on the order in which the directory is read. Only the folder's own
    // level is listed, not what lies in its subfolders.
    files.insert(files.end(), folders.begin(), folders.end());
    std::sort(files.begin(), files.end());
    return files;
}

// An offer with a change, for the rows that lie about a file.
Offer with(Offer offer, const std::function<void(Offer&)>& change) {
    // The offer came in by value, so the change alters only the entry that goes into the answer. A
    // row can thus claim a wrong size or digest for a file that the double still serves as it is.
    change(offer);
    return offer;
}

// ---- configuration ---------------------------------------------------------------------

struct ConfigRow {
    const char* name;
    std::string first;  // vemtora_config.ini ("" : no such file)
    std::string second; // serviceconfig.ini
    // What the checker must hold after both files were read. "" stands for a key that was never
    // set as well as for one set to nothing; the rows do not tell the two apart.
    std::string softpos, update, url;
};

const ConfigRow kConfigRows[] = {
    // CR LF lines as a Windows editor saves them: the CR is no part of the value.
    {"crlf", "softpos_version_id=S1\r\nupdate_version_id=U1\r\nupdate_url=https://u.test\r\n", "",
     "S1", "U1", "https://u.test"},
    // A last line without a line break keeps its whole value.
    {"last_line_without_break", "update_version_id=U1\nupdate_url=http://u.test/a", "", "", "U1",
     "http://u.test/a"},
    // The second file wins over the first; keys only in the first stay.
    {"second_file_wins", "update_url=http://first\nsoftpos_version_id=S1\n",
     "update_url=http://second\r\n", "S1", "", "http://second"},
    // Within one file the later line wins.
    {"later_line_wins", "update_url=http://a\nupdate_url=http://b\n", "", "", "", "http://b"},
    // Keys are exact: blanks and letter case count; a value may hold "=".
    {"exact_keys", "update_url =http://blank\nUpdate_url=http://case\nupdate_version_id=a=b\n", "",
     "", "a=b", ""},
    // Lines of two bytes or fewer, and lines without "=", are ignored.
    {"short_and_plain_lines", "=\n=x\nupdate_url\nsoftpos_version_id=7\n", "", "7", "", ""},
    // Only the second file there.
    {"only_second_file", "", "update_url=http://only\n", "", "", "http://only"},
    // An empty value empties an earlier one.
    {"empty_value", "update_url=http://a\n", "update_url=\n", "", "", ""},
};

TEST(UpdateConfig, LinesAsTheConfigurationFilesHoldThem) {
    for (const ConfigRow& row : kConfigRows) {
        SCOPED_TRACE(row.name);
        TempFolder folder;
        // An empty text writes no file at all, so only_second_file covers a missing
        // vemtora_config.ini and most other rows a missing serviceconfig.ini. The fresh TempFolder
        // keeps one row's files from reaching the next.
        if (!row.first.empty()) {
            write_bytes(folder.path() + "/vemtora_config.ini", row.first);
        }
        if (!row.second.empty()) {
            write_bytes(folder.path() + "/serviceconfig.ini", row.second);
        }
        const UpdateChecker checker(folder.path());
        EXPECT_EQ(checker.softpos_version_id, row.softpos);
        EXPECT_EQ(checker.update_version_id, row.update);
        EXPECT_EQ(checker.update_url, row.url);
    }
}

// "ca_file" names the CA certificates HTTPS trusts, as for the library: a setting of the
// second file, relative to the program folder or absolute; nothing else sets it.
TEST(UpdateConfig, CaFileIsASettingOfTheSecondFile) {
    struct Row {
        const char* name;
        std::string first, second;
        // The temporary folder's path is known only while the test runs, so a relative row stores
        // just the tail and the check puts the folder in front: certs/ca.pem is expected as
        // folder.path() + "/certs/ca.pem".
        bool relative;        // expected: in the program folder
        std::string expected; // else this exactly
    } rows[] = {
        {"relative", "", "ca_file=certs/ca.pem\r\n", true, "certs/ca.pem"},
        {"absolute", "", "ca_file=/etc/vemtora/ca.pem\n", false, "/etc/vemtora/ca.pem"},
        {"in_the_first_file", "ca_file=/tmp/ca.pem\n", "update_url=http://u\n", false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder folder;
        if (!row.first.empty()) {
            write_bytes(folder.path() + "/vemtora_config.ini", row.first);
        }
        write_bytes(folder.path() + "/serviceconfig.ini", row.second);
        ::setenv("VEMTORA_CA_FILE", "/tmp/from-the-environment.pem", 1);
        // The environment names another certificate file while the checker is built. The third row
        // still expects "", so neither the variable nor a ca_file line in the first file may set
        // the field. The variable is removed before the check so that later tests do not inherit
        // it.
        const UpdateChecker checker(folder.path());
        ::unsetenv("VEMTORA_CA_FILE");
        EXPECT_EQ(checker.ca_file,
                  row.relative ? folder.path() + "/" + row.expected : row.expected);
    }
}

// ---- against the double ----------------------------------------------------------------

class Updater : public ::testing::Test {
protected:
    void SetUp() override {
        ::unsetenv("VEMTORA_DOWNLOAD_TIMEOUT_MS");
        write_bytes(path("vemtora_config.ini"), "softpos_version_id=2.1.0\r\n"
                                                "update_version_id=17\r\n"
                                                "update_url=" +
                                                    service_.https_url() + "\r\n");
        // The double's certificate is trusted through the setting, as an installation names it.
        write_bytes(path("serviceconfig.ini"), "ca_file=" + service_.ca_file() + "\r\n");
        // The list of offered files is a global that outlives a fixture. Without this, entries
        // from an earlier test in the same process would still be in it, and checks for an empty
        // list or an exact size would depend on the test order.
        g_updateFiles.clear();
    }
    // A helper process started from this folder runs until it finds "release" there. Writing it
    // here lets such a process end even when a failed assertion left the test early. The folder
    // still exists at this point, since members are destroyed after TearDown.
    void TearDown() override { platform::write_file_atomic(path("release"), ""); }

    std::string path(const std::string& name) const { return folder_.path() + "/" + name; }
    std::string update_dir() const { return path("update"); }

    UpdateSettings settings() {
        UpdateSettings s;
        s.program_dir = folder_.path();
        s.wait_ms = 0;
        // Limits the search for running consoles to this test's folder, so a VemtoraConsole
        // running elsewhere on the machine cannot hold up the install.
        s.console_dir = folder_.path();
        // Replaces the real wait, so a test can go through several looks without delay. The
        // counter goes up before the hook is called, so on_sleep_ receives 1 at the first wait.
        // The check for 0 shows that wait_ms is what gets handed to the sleep. The lambda holds
        // this, so the settings must not outlive the fixture.
        s.sleep = [this](unsigned ms) {
            ++sleeps_;
            EXPECT_EQ(ms, 0u);
            if (on_sleep_) {
                on_sleep_(sleeps_);
            }
        };
        return s;
    }
    bool run(const UpdateSettings& s) {
        // A new checker for each run reads the configuration files as they are at that moment.
        UpdateChecker checker(folder_.path());
        return run_update(checker, s);
    }
    bool run() { return run(settings()); }

    // What the folder holds besides what the test put there for its own use.
    Texts program_files() const {
        // The update folder is deliberately not filtered out, so expected lists must name it. The
        // same goes for anything else a test puts into the folder, such as an old version of an
        // offered file.
        Texts out;
        for (const std::string& name : names_in(folder_.path())) {
            if (name != "vemtora_config.ini" && name != "serviceconfig.ini" && name != "Log") {
                out.push_back(name);
            }
        }
        return out;
    }

    FakeUpdateService service_;
    TempFolder folder_;
    int sleeps_ = 0;
    std::function<void(int)> on_sleep_;
};

TEST_F(Updater, AsksWithTheVersionsAsStyledJson) {
    UpdateChecker checker(folder_.path());
    checker.check_for_update();
    const auto checks = service_.update_checks();
    ASSERT_EQ(checks.size(), 1u);
    const auto& check = checks[0];
    EXPECT_EQ(check.listener, "https");
    EXPECT_EQ(check.method, "POST");
    EXPECT_EQ(check.path, "/api/spos/query_upgrade_simply");
    // The body is compared byte for byte: three blanks of indentation, a blank on both sides of
    // the colon, keys in this order and a line break at the end. A JSON writer with another layout
    // fails here even if the values are the same.
    EXPECT_EQ(check.body, "{\n   \"softKey\" : \"iahJLPP\",\n   \"softVersion\" : \"2.1.0\",\n"
                          "   \"version\" : \"17\"\n}\n");
    EXPECT_EQ(check.header("User-Agent"), "client");
    EXPECT_TRUE(g_updateFiles.empty());
}

struct NoOfferRow {
    const char* name;
    std::string answer;
    int status;
};

TEST_F(Updater, AnswersThatOfferNothingInstallNothing) {
    // The double really serves this file and the entry below describes it correctly, size 3 for
    // "new" included. Only the fault in a row's answer keeps it from being installed, so a row
    // cannot pass because of a bad download.
    const Offer offer = service_.offer("new.txt", "new");
    const std::string list = "[{\"filename\":\"new.txt\",\"fileSize\":\"3\",\"fileMd5\":\"" +
                             offer.file_md5 + "\",\"fileUrl\":\"" + offer.file_url + "\"}]";
    // The result member is JSON text inside JSON, so each quote of the list needs a backslash:
    // [{"filename" becomes [{\"filename\". The row result_as_array_value uses the list without
    // this step, and there the array itself is the reason for the refusal.
    const std::string quoted = [&] {
        std::string q;
        for (char c : list) {
            q += c == '"' ? std::string("\\\"") : std::string(1, c);
        }
        return q;
    }();
    const NoOfferRow rows[] = {
        {"is_upgrade_0",
         "{\"resultCode\":\"0000\",\"isUpgrade\":\"0\",\"result\":\"" + quoted + "\"}", 200},
        // A number is no text: no update is offered.
        {"is_upgrade_number_1",
         "{\"resultCode\":\"0000\",\"isUpgrade\":1,\"result\":\"" + quoted + "\"}", 200},
        {"result_code_not_0000",
         "{\"resultCode\":\"0001\",\"isUpgrade\":\"1\",\"result\":\"" + quoted + "\"}", 200},
        {"result_as_array_value",
         "{\"resultCode\":\"0000\",\"isUpgrade\":\"1\",\"result\":" + list + "}", 200},
        {"result_text_no_array", "{\"resultCode\":\"0000\",\"isUpgrade\":\"1\",\"result\":\"{}\"}",
         200},
        {"result_null_text", "{\"resultCode\":\"0000\",\"isUpgrade\":\"1\",\"result\":\"null\"}",
         200},
        {"no_json", "<html>busy</html>", 200},
        {"json_array", "[1]", 200},
        {"server_error", "", 500},
    };
    write_bytes(path("new.txt"), "old");
    for (const NoOfferRow& row : rows) {
        SCOPED_TRACE(row.name);
        service_.push_answer(row.answer, row.status);
        // Makes the counts below those of this row alone. It runs after push_answer, so it has to
        // clear only the recorded requests and leave the waiting answer in place.
        service_.clear_requests();
        sleeps_ = 0;
        EXPECT_FALSE(run());
        EXPECT_TRUE(g_updateFiles.empty());
        EXPECT_EQ(service_.update_checks().size(), 1u);
        EXPECT_TRUE(service_.downloads().empty());
        EXPECT_EQ(names_in(update_dir()), Texts{});
        EXPECT_EQ(bytes_of(path("new.txt")), "old");
        EXPECT_EQ(program_files(), (Texts{"new.txt", "update"}));
        // The wait for consoles is not entered when nothing was offered.
        EXPECT_EQ(sleeps_, 0);
    }
}

TEST_F(Updater, ElementsThatAreNoFileObjectsAreSkipped) {
    const std::string good = "{\"filename\":\"a\",\"fileSize\":\"1\",\"fileMd5\":\"m\","
                             "\"fileUrl\":\"u\"}";
    // Of the seven elements only the first and the last are accepted: b has a number as its size,
    // c lacks three members, and "d", 7 and null are no objects. The bad ones stand between the
    // good ones, so a parser that stops at the first bad element would give one entry and not two.
    // Equal entries are both kept at this stage.
    const std::string list = "[" + good +
                             ",{\"filename\":\"b\",\"fileSize\":1,\"fileMd5\":\"m\",\"fileUrl\":"
                             "\"u\"},{\"filename\":\"c\"},\"d\",7,null," +
                             good + "]";
    Json::Value answer(Json::objectValue);
    answer["resultCode"] = "0000";
    answer["isUpgrade"] = "1";
    answer["result"] = list;
    service_.push_answer(json_styled_write(answer));
    // Only the check runs, not the whole update, so nothing is downloaded and "u" need not be a
    // usable address.
    UpdateChecker(folder_.path()).check_for_update();
    ASSERT_EQ(g_updateFiles.size(), 2u);
    for (const UpdateFile& file : g_updateFiles) {
        EXPECT_EQ(file.filename, "a");
        EXPECT_EQ(file.file_size, "1");
        EXPECT_EQ(file.file_md5, "m");
        EXPECT_EQ(file.file_url, "u");
    }
    // A failed post leaves the list as it was.
    UpdateChecker offline(folder_.path());
    // Port 1 on the loopback address is expected to have no listener, so the post fails, and the
    // connect timeout keeps that failure short. The two entries from the check above must still be
    // there afterwards.
    offline.update_url = "http://127.0.0.1:1";
    ::setenv("VEMTORA_HTTP_CONNECT_TIMEOUT_MS", "2000", 1);
    offline.check_for_update();
    ::unsetenv("VEMTORA_HTTP_CONNECT_TIMEOUT_MS");
    EXPECT_EQ(g_updateFiles.size(), 2u);
}

TEST_F(Updater, VerifiedFilesAreInstalledWithTheirModes) {
    write_bytes(path("data.ini"), "old data");
    ::chmod(path("data.ini").c_str(), 0600);
    write_bytes(path("VemtoraTool"), "old tool");
    ::chmod(path("VemtoraTool").c_str(), 0750);
    // Replaced files keep the mode they had: 0600 for data.ini and 0750 for VemtoraTool. New files
    // get theirs from their contents: 0755 when they begin as an ELF program or with "#!", as
    // VemtoraNew and run.sh do, and 0644 otherwise, as notes.txt does.
    const std::vector<Offer> offers = {
        service_.offer("data.ini", "new data\r\n"),
        service_.offer("VemtoraTool", kElf + "v2", true),
        service_.offer("VemtoraNew", kElf + "new"),
        service_.offer("notes.txt", "new notes"),
        service_.offer("run.sh", "#!/bin/sh\necho\n"),
        // A redirect that keeps the scheme is followed.
        with(service_.offer("moved.txt", "moved"),
             [this](Offer& o) {
                 ServedFile f;
                 // The real address has to be copied into the redirect before the next statement
                 // overwrites file_url. In the other order the redirect would point to itself.
                 f.location = o.file_url;
                 o.file_url = service_.serve(f);
             }),
    };
    service_.push_answer(FakeUpdateService::upgrade_answer(offers));
    EXPECT_TRUE(run());
    EXPECT_EQ(sleeps_, 1); // the wait comes before the first look, also when none runs
    EXPECT_EQ(bytes_of(path("data.ini")), "new data\r\n");
    EXPECT_EQ(mode_of(path("data.ini")), 0600u);
    EXPECT_EQ(bytes_of(path("VemtoraTool")), kElf + "v2");
    EXPECT_EQ(mode_of(path("VemtoraTool")), 0750u);
    EXPECT_EQ(mode_of(path("VemtoraNew")), 0755u);
    EXPECT_EQ(mode_of(path("notes.txt")), 0644u);
    EXPECT_EQ(mode_of(path("run.sh")), 0755u);
    EXPECT_EQ(names_in(update_dir()), Texts{});
    EXPECT_EQ(bytes_of(path("moved.txt")), "moved");
    EXPECT_EQ(program_files(), (Texts{"VemtoraNew", "VemtoraTool", "data.ini", "moved.txt",
                                      "notes.txt", "run.sh", "update"}));
    const auto downloads = service_.downloads();
    // Six offers give seven requests, since moved.txt is asked for twice: once answered with 302
    // and once with the file.
    ASSERT_EQ(downloads.size(), offers.size() + 1); // the redirect and its target
    for (const auto& d : downloads) {
        EXPECT_TRUE(d.complete || d.status == 302) << d.file;
        EXPECT_EQ(d.header("User-Agent"), "client");
    }
}

// An empty file is a file like any other: size "0" and the MD5 of no bytes.
TEST_F(Updater, AnEmptyFileIsInstalled) {
    write_bytes(path("marker"), "old marker");
    const Offer empty = service_.offer("marker", "");
    ASSERT_EQ(empty.file_size, "0");
    service_.push_answer(FakeUpdateService::upgrade_answer({empty, service_.offer("b", "b")}));
    EXPECT_TRUE(run());
    EXPECT_EQ(bytes_of(path("marker")), "");
    EXPECT_EQ(bytes_of(path("b")), "b");
    EXPECT_EQ(names_in(update_dir()), Texts{});
}

// What update/ held before the run, or was given while the run waited, is never installed
// and never followed: only the files this run downloaded and verified go in, with the bytes
// that were verified.
struct StrangerRow {
    const char* name;
    // Prepares update/ before the run starts; its second argument is a folder outside the program
    // folder that links can point to. while_waiting is called from the sleep hook, after the
    // downloads were verified and before they are installed. nullptr means that the row does
    // nothing at that point.
    std::function<void(const std::string& update, const std::string& elsewhere)> before;
    std::function<void(const std::string& update)> while_waiting;
    bool installed; // the offered file
};

void make_link(const std::string& target, const std::string& link) {
    // A link may name a target that does not exist, which the dangling row uses. In a helper,
    // ASSERT_EQ records the failure and leaves only the helper, so the caller goes on.
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0) << link;
}

const StrangerRow kStrangers[] = {
    {"leftovers_of_an_earlier_run",
     [](const std::string& u, const std::string& elsewhere) {
         ASSERT_TRUE(platform::make_dir(u));
         ASSERT_TRUE(platform::make_dir(u + "/sub"));
         write_bytes(u + "/sub/evil.so", "evil");
         write_bytes(u + "/stale.so", "stale");
         make_link(elsewhere, u + "/lnk");
         make_link(elsewhere + "/kept.so", u + "/file_lnk");
         // A test for existence that follows links reports nothing here, yet the name is taken.
         // Emptying the folder has to deal with the link itself, or it would be left behind.
         make_link(u + "/missing", u + "/dangling");
     },
     nullptr, true},
    {"update_a_link_to_a_folder_elsewhere",
     [](const std::string& u, const std::string& elsewhere) { make_link(elsewhere, u); }, nullptr,
     true},
    {"update_a_file", [](const std::string& u, const std::string&) { write_bytes(u, "x"); },
     nullptr, true},
    {"files_added_while_waiting", nullptr,
     [](const std::string& u) {
         ASSERT_TRUE(platform::make_dir(u + "/sub"));
         write_bytes(u + "/sub/evil.so", "evil");
         write_bytes(u + "/evil.so", "evil");
     },
     true},
    {"verified_file_changed_while_waiting", nullptr,
     [](const std::string& u) { write_bytes(u + "/new.txt", "evil"); }, false},
};

TEST_F(Updater, InstallsOnlyWhatItVerified) {
    for (const StrangerRow& row : kStrangers) {
        SCOPED_TRACE(row.name);
        TempFolder elsewhere;
        write_bytes(elsewhere.path() + "/kept.so", "elsewhere");
        ::unlink(path("new.txt").c_str());
        // Every row starts without update/, whatever the row before left there. Without a slash at
        // the end, rm removes a link itself and not the folder it leads to.
        ASSERT_EQ(std::system(("rm -rf '" + update_dir() + "'").c_str()), 0);
        if (row.before) {
            row.before(update_dir(), elsewhere.path());
        }
        // Set anew for every row because it refers to the loop's current row. An empty
        // std::function throws when called, hence the test before the call, as for before above.
        on_sleep_ = [&](int) {
            if (row.while_waiting) {
                row.while_waiting(update_dir());
            }
        };
        service_.push_answer(FakeUpdateService::upgrade_answer({service_.offer("new.txt", "new")}));
        EXPECT_EQ(run(), row.installed);
        const Texts expected = row.installed ? Texts{"new.txt", "update"} : Texts{"update"};
        EXPECT_EQ(program_files(), expected);
        EXPECT_EQ(bytes_of(path("new.txt")), row.installed ? "new" : "<missing>");
        struct stat st;
        // lstat looks at the entry itself. With stat, a link to a folder elsewhere would pass as a
        // directory, and the row that starts with such a link would not show that it was replaced
        // by a real folder.
        ASSERT_EQ(::lstat(update_dir().c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(names_in(update_dir()), Texts{});
        // Removing the links must not reach through them: the outside folder still holds its one
        // file, unchanged.
        EXPECT_EQ(names_in(elsewhere.path()), Texts{"kept.so"});
        EXPECT_EQ(bytes_of(elsewhere.path() + "/kept.so"), "elsewhere");
    }
}

// One offered file for a row; a row's second and third files are always good.
struct BadFileRow {
    const char* name;
    // A function rather than a finished offer, because the rows exist before any fixture does,
    // while the addresses come from the double that each test creates for itself.
    std::function<Offer(FakeUpdateService&)> bad;
    // 0 means that the entry is refused from its name, size text or address alone, before any
    // connection is made. 1 means that the fault shows only in the response.
    size_t downloads; // requests the double saw for the bad file (0 or 1)
    const char* time_limit_ms = nullptr;
};

// googletest uses this overload to show the parameter in its messages, so a failing row appears by
// name and not as a dump of its bytes.
void PrintTo(const BadFileRow& row, std::ostream* os) {
    *os << row.name;
}

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), ::toupper);
    return text;
}

const std::string kContent = "the bytes of an update file\n";

const BadFileRow kBadFiles[] = {
    {"wrong_checksum",
     [](FakeUpdateService& s) {
         return with(s.offer("b.so", kContent),
                     [](Offer& o) { o.file_md5 = FakeUpdateService::md5_hex("other"); });
     },
     1},
    // The digest is compared as text: upper-case hexadecimal never matches.
    {"upper_case_checksum",
     [](FakeUpdateService& s) {
         return with(s.offer("b.so", kContent), [](Offer& o) { o.file_md5 = upper(o.file_md5); });
     },
     1},
    // Names that reach outside the update folder, or mean no file, are never fetched.
    {"name_with_slash", [](FakeUpdateService& s) { return s.offer("lib/b.so", kContent); }, 0},
    {"name_dot_dot", [](FakeUpdateService& s) { return s.offer("..", kContent); }, 0},
    {"name_parent_path", [](FakeUpdateService& s) { return s.offer("../b.so", kContent); }, 0},
    {"name_with_backslash", [](FakeUpdateService& s) { return s.offer("lib\\b.so", kContent); }, 0},
    {"name_with_colon", [](FakeUpdateService& s) { return s.offer("c:b.so", kContent); }, 0},
    {"name_with_control", [](FakeUpdateService& s) { return s.offer("b\n.so", kContent); }, 0},
    {"name_with_nul",
     [](FakeUpdateService& s) { return s.offer(std::string("b\0.so", 5), kContent); }, 0},
    {"name_empty", [](FakeUpdateService& s) { return s.offer("", kContent); }, 0},
    {"download_404",
     [](FakeUpdateService& s) {
         ServedFile f;
         f.content = kContent;
         // The body has the right size and digest, so the status alone must condemn the file.
         f.status = 404;
         Offer o = s.offer("b.so", kContent);
         o.file_url = s.serve(f);
         return o;
     },
     1},
    // The digest of the declared size's first bytes matches, but the file is longer.
    {"longer_than_its_size",
     [](FakeUpdateService& s) {
         return with(s.offer("b.so", kContent + "tail"), [](Offer& o) {
             // Declares 28 bytes for a file of 32. A download that stops at the declared size
             // would find a matching digest, so the surplus itself has to be noticed.
             o.file_size = std::to_string(kContent.size());
             o.file_md5 = FakeUpdateService::md5_hex(kContent);
         });
     },
     1},
    {"shorter_than_its_size",
     [](FakeUpdateService& s) {
         return with(s.offer("b.so", kContent),
                     [](Offer& o) { o.file_size = std::to_string(kContent.size() + 1); });
     },
     1},
    // Size 0 is the size of an empty file only.
    {"size_0_of_a_longer_file",
     [](FakeUpdateService& s) {
         return with(s.offer("b.so", kContent), [](Offer& o) { o.file_size = "0"; });
     },
     1},
    {"size_not_decimal",
     [](FakeUpdateService& s) {
         // Gives "28abc". A conversion that stops at the first non-digit would read the correct
         // size 28, so the whole text has to be checked, and that happens before the request.
         return with(s.offer("b.so", kContent), [](Offer& o) { o.file_size += "abc"; });
     },
     0},
    {"connection_cut",
     [](FakeUpdateService& s) {
         ServedFile f;
         f.content = kContent;
         f.cut_after = 5;
         Offer o = s.offer("b.so", kContent);
         o.file_url = s.serve(f);
         return o;
     },
     1},
    // A slow file past the download's time limit.
    {"slow_file",
     [](FakeUpdateService& s) {
         ServedFile f;
         f.content = kContent;
         // 28 bytes in chunks of 2 make 14 chunks; with 300 ms between them the transfer takes
         // about 4 seconds, well past the row's limit of 1500 ms. Data keeps arriving all the
         // time, so a limit on idle time alone would not end it.
         f.chunk = 2;
         f.chunk_delay_ms = 300;
         Offer o = s.offer("b.so", kContent);
         o.file_url = s.serve(f);
         return o;
     },
     1, "1500"},
    // A redirect to another scheme is not followed.
    {"redirect_to_file_scheme",
     [](FakeUpdateService& s) {
         ServedFile f;
         f.location = "file:///etc/passwd";
         return with(s.offer("b.so", kContent), [&](Offer& o) { o.file_url = s.serve(f); });
     },
     1},
    // An https file must not be fetched over http.
    {"redirect_https_to_http",
     [](FakeUpdateService& s) {
         ServedFile f;
         // The redirect leads to a file whose bytes match the offer exactly, so following it would
         // succeed. Only the change of scheme is a reason to refuse.
         f.location = s.offer("b.so", kContent).file_url;
         return with(s.offer("b.so", kContent), [&](Offer& o) { o.file_url = s.serve(f, true); });
     },
     1},
    {"url_not_http",
     [](FakeUpdateService& s) {
         return with(s.offer("b.so", kContent), [](Offer& o) { o.file_url = "ftp://127.0.0.1/b"; });
     },
     0},
};

class BadFile : public Updater, public ::testing::WithParamInterface<BadFileRow> {};

TEST_P(BadFile, EmptiesTheUpdateFolderStopsAndInstallsNothing) {
    const BadFileRow& row = GetParam();
    if (row.time_limit_ms) {
        ::setenv("VEMTORA_DOWNLOAD_TIMEOUT_MS", row.time_limit_ms, 1);
    }
    write_bytes(path("a.so"), "old a");
    write_bytes(path("b.so"), "old b");
    // A good file comes first, so update/ already holds a verified download when the bad one turns
    // up. The test then shows that this download is discarded too and that a.so keeps its old
    // bytes.
    const Offer first = service_.offer("a.so", kElf + "new a");
    const Offer bad = row.bad(service_);
    const Offer third = service_.offer("c.so", kElf + "new c");
    service_.clear_requests();
    service_.push_answer(FakeUpdateService::upgrade_answer({first, bad, third}));
    EXPECT_FALSE(run());
    ::unsetenv("VEMTORA_DOWNLOAD_TIMEOUT_MS");
    EXPECT_EQ(sleeps_, 0);
    EXPECT_EQ(names_in(update_dir()), Texts{});
    EXPECT_EQ(program_files(), (Texts{"a.so", "b.so", "update"}));
    EXPECT_EQ(bytes_of(path("a.so")), "old a");
    EXPECT_EQ(bytes_of(path("b.so")), "old b");
    // The first was fetched, the bad one as the row says, the third never.
    const auto downloads = service_.downloads();
    ASSERT_EQ(downloads.size(), 1 + row.downloads);
    // The double records only the path of a request, so the scheme and host are cut off the
    // offered address by starting at "/files/".
    EXPECT_EQ(downloads[0].path, first.file_url.substr(first.file_url.find("/files/")));
    for (const auto& d : downloads) {
        EXPECT_NE(d.path, third.file_url.substr(third.file_url.find("/files/")));
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, BadFile, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PlainFileName, GbkTrailBytesAreNoBackslash) {
    // "表" in GBK is B1 ED; "墨" is C4 AB; U+5E1E "帞" is 8E 5C, whose trail byte is "\".
    EXPECT_TRUE(is_plain_file_name("\xb1\xed.txt"));
    // Read byte by byte, 5C would be a backslash and the name refused. The check has to step over
    // both bytes of a GBK character together.
    EXPECT_TRUE(is_plain_file_name("\x8e\x5c.txt"));
    // Dots are refused only when they make up the whole name, as ".." does in the rows above;
    // inside or in front of a name they are allowed.
    EXPECT_TRUE(is_plain_file_name("a..b"));
    EXPECT_TRUE(is_plain_file_name(".hidden"));
    EXPECT_FALSE(is_plain_file_name("a\\b"));
    // A byte that cannot be a trail byte is itself, also after a lead byte.
    EXPECT_FALSE(is_plain_file_name("\x81/x"));
    // 81 can begin a two-byte character, but the colon cannot complete one. If the check skipped
    // two bytes after every lead byte, the colon would slip through.
    EXPECT_FALSE(is_plain_file_name("\x81:x"));
    EXPECT_FALSE(is_plain_file_name("\x81\nx"));
    EXPECT_FALSE(is_plain_file_name("a\x7f"));
}

// ---- the wait for running consoles -----------------------------------------------------

class ConsoleWait : public Updater {
protected:
    void SetUp() override {
        Updater::SetUp();
        service_.push_answer(FakeUpdateService::upgrade_answer({service_.offer("new.txt", "new")}));
        // The helper is copied under the console's name because running consoles are looked for by
        // program name and folder. Waiting for its .ready file makes sure that it is running
        // before a test takes its first look.
        ASSERT_TRUE(platform::copy_file(STANDIN_PATH, path("VemtoraConsole")));
        ASSERT_TRUE(console_.start(path("VemtoraConsole"), {}));
        ASSERT_TRUE(wait_for_file(path("VemtoraConsole.ready")));
    }
    void TearDown() override {
        stop_console();
        Updater::TearDown();
    }

    void stop_console() {
        int code = 0;
        if (console_.running(code)) {
            ::kill(console_.pid(), SIGKILL);
            // SIGKILL takes effect shortly after the call, so the state is polled for up to 5
            // seconds. Without the wait, the look that follows in the same run could still find
            // the console.
            for (int i = 0; i < 500 && console_.running(code); ++i) {
                platform::sleep_ms(10);
            }
        }
    }
    bool console_seen() const {
        return platform::is_process_running_in("VemtoraConsole", folder_.path());
    }

    platform::ChildProcess console_;
};

TEST_F(ConsoleWait, InstallsAtTheFourthLookWhenTheConsoleEndedAfterTheThird) {
    std::vector<bool> seen;
    on_sleep_ = [this, &seen](int sleep) {
        // Each sleep comes before its look. At sleeps 1 to 3 the console is seen and left alone,
        // so those looks find it. At sleep 4 it is recorded as running first and stopped
        // afterwards, which gives four times true although look 4 finds none and the install goes
        // ahead.
        seen.push_back(console_seen());
        if (sleep == 4) {
            stop_console();
        }
    };
    EXPECT_TRUE(run());
    EXPECT_EQ(sleeps_, 4);
    EXPECT_EQ(seen, (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(bytes_of(path("new.txt")), "new");
    EXPECT_EQ(names_in(update_dir()), Texts{});
}

TEST_F(ConsoleWait, GivesUpAfterTheLastLookAndLeavesTheDownloads) {
    UpdateSettings s = settings();
    s.looks = 3;
    EXPECT_FALSE(run(s));
    EXPECT_EQ(sleeps_, 3);
    EXPECT_FALSE(platform::file_exists(path("new.txt")));
    // Giving up on the wait leaves the verified download in update/, unlike a bad download or a
    // failed install, both of which empty the folder.
    EXPECT_EQ(names_in(update_dir()), Texts{"new.txt"});
    EXPECT_EQ(bytes_of(update_dir() + "/new.txt"), "new");
}

TEST_F(ConsoleWait, AConsoleElsewhereCountsOnlyWithoutAFolder) {
    // The console of this test runs in folder_; a scope of another folder does not see it.
    UpdateSettings s = settings();
    TempFolder other;
    s.console_dir = other.path();
    s.looks = 1;
    // true means that no console stands in the way. An empty console_dir lifts the limit to one
    // folder, so the same running console then counts and the single look ends in false.
    EXPECT_TRUE(wait_for_consoles(s));
    s.console_dir.clear();
    EXPECT_FALSE(wait_for_consoles(s));
}

// ---- install ---------------------------------------------------------------------------

TEST_F(Updater, MappedSharedObjectIsReplacedUnderARunningProcess) {
    ASSERT_TRUE(platform::copy_file(PLUGIN_V1_PATH, path("libplugin.so")));
    ::chmod(path("libplugin.so").c_str(), 0750);
    ASSERT_TRUE(platform::copy_file(STANDIN_PATH, path("mapping_host")));
    platform::ChildProcess host;
    // The host maps the old library and keeps calling into it. The install must therefore give the
    // name to a new file: writing into the existing one would change the code under the running
    // process.
    ASSERT_TRUE(host.start(path("mapping_host"), {"--map", path("libplugin.so")}));
    ASSERT_TRUE(wait_for_file(path("mapping_host.ready")));

    const std::string v2 = bytes_of(PLUGIN_V2_PATH);
    service_.push_answer(FakeUpdateService::upgrade_answer({service_.offer("libplugin.so", v2)}));
    EXPECT_TRUE(run());
    EXPECT_EQ(bytes_of(path("libplugin.so")), v2);
    EXPECT_EQ(mode_of(path("libplugin.so")), 0750u);

    int code = -1;
    platform::sleep_ms(200); // the host keeps calling into its mapping meanwhile
    EXPECT_TRUE(host.running(code)) << "the host ended with " << code;
    platform::write_file_atomic(path("release"), "");
    for (int i = 0; i < 500 && host.running(code); ++i) {
        platform::sleep_ms(10);
    }
    // The host is still running after the replacement and ends with 0 once released, so the
    // exchange neither crashed it nor changed what it computes enough to make it fail.
    EXPECT_EQ(code, 0);
}

TEST(Install, IsDirectory) {
    TempFolder folder;
    write_bytes(folder.path() + "/file", "x");
    EXPECT_TRUE(is_directory(folder.path()));
    EXPECT_TRUE(is_directory(folder.path() + "/"));
    EXPECT_FALSE(is_directory(folder.path() + "/file"));
    EXPECT_FALSE(is_directory(folder.path() + "/missing"));
    EXPECT_FALSE(is_directory(""));
}

UpdateFile with_md5(UpdateFile file, const std::string& md5) {
    file.file_md5 = md5;
    return file;
}

// A verified file as the install takes it.
UpdateFile verified(const std::string& update, const std::string& name, const std::string& bytes) {
    write_bytes(update + "/" + name, bytes);
    // The third member, the address, stays empty because the install works only from the file in
    // the update folder and its digest.
    return {name, std::to_string(bytes.size()), "", FakeUpdateService::md5_hex(bytes)};
}

TEST(Install, PutsEveryFileInPlaceOrNone) {
    TempFolder update, target;
    const std::string u = update.path(), t = target.path();
    write_bytes(t + "/a.txt", "old a");
    ASSERT_TRUE(platform::make_dir(t + "/b")); // a file cannot land on this folder
    const std::vector<UpdateFile> files = {verified(u, "a.txt", "new a"),
                                           verified(u, "b", "new b")};
    // Every row begins with the good a.txt, so each failure also has to leave a file alone that
    // could have been installed. The files in u are written once, while these lists are built, and
    // the successful install further down still needs a.txt and b. A failed install_files must
    // therefore leave the update folder's files in place.
    struct Row {
        const char* name;
        std::vector<UpdateFile> files;
    } failures[] = {
        {"onto_a_folder", files},
        {"missing_from_the_update_folder", {files[0], {"gone", "1", "", "x"}}},
        {"not_what_was_verified",
         {files[0], with_md5(verified(u, "c", "new c"), FakeUpdateService::md5_hex("other"))}},
        {"offered_twice", {files[0], files[0]}},
        {"the_journal_s_name", {files[0], verified(u, kInstallJournal, "x")}},
    };
    for (const Row& row : failures) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(install_files(u, t, row.files), 0);
        EXPECT_EQ(names_in(t), (Texts{"a.txt", "b"}));
        EXPECT_EQ(bytes_of(t + "/a.txt"), "old a");
        EXPECT_EQ(names_in(t + "/b"), Texts{});
    }
    ASSERT_EQ(::rmdir((t + "/b").c_str()), 0);
    // The folder that blocked b is gone, so the same list now succeeds. The result is 1 for two
    // files: it tells success from failure and is no count. An empty list gives 0 as well, so a
    // caller cannot tell it from a failure by the result.
    EXPECT_EQ(install_files(u, t, files), 1);
    EXPECT_EQ(names_in(t), (Texts{"a.txt", "b"}));
    EXPECT_EQ(bytes_of(t + "/a.txt"), "new a");
    EXPECT_EQ(bytes_of(t + "/b"), "new b");
    EXPECT_EQ(install_files(u, t, {}), 0); // nothing offered: nothing to install
}

TEST_F(Updater, AFailedInstallKeepsTheFolderAndEmptiesTheUpdate) {
    write_bytes(path("a.so"), "old a");
    // A folder with the name of an offered file lets the download and its checks succeed and makes
    // only the install fail. Here update/ ends up empty, although install_files called on its own
    // leaves its source files there; the emptying belongs to the surrounding run.
    ASSERT_TRUE(platform::make_dir(path("b.so")));
    service_.push_answer(FakeUpdateService::upgrade_answer(
        {service_.offer("a.so", "new a"), service_.offer("b.so", "new b")}));
    EXPECT_FALSE(run());
    EXPECT_EQ(bytes_of(path("a.so")), "old a");
    EXPECT_EQ(program_files(), (Texts{"a.so", "b.so", "update"}));
    EXPECT_EQ(names_in(update_dir()), Texts{});
}

} // namespace
