// The assistant's configuration reader: its tables of lines and values.
#include <gtest/gtest.h>

#include "assistant/assistant.h"
#include "gateway/gateway.h"
#include "platform/platform.h"
#include "tests/assistant/assistant_support.h"
#include "tests/service/program_run.h"

namespace {

using assist_test::write_file;

// Writes a pair of configuration files, has read_assistant_config read them, and compares the
// returned status and the filled AssistantConfig with tables of expected values. Files owns the
// folder and hides the two file names, so a test writes first and reads after; writing and reading
// again through the same object acts as a reload. Status 1 means a loaded configuration and 0 an
// incomplete one, which also logs the first file's name. The merchant ids and login mode come from
// the first file, and kComplete is a second file with which a reading succeeds.
const char kComplete[] = "product_id=P\nversion_id=V\ndevice_type=D\nsign_type=S\nserver_url=U\n";

// The table tests make one object per row, so no row can read a file that an earlier row wrote.
struct Files {
    TempFolder folder;
    // Both files are written on each call, so a test that cares about just one still has to pass
    // usable text for the other, or the status would be 0.
    void write(const std::string& first, const std::string& second) {
        write_file(folder.path() + "/vemtora_config.ini", first);
        write_file(folder.path() + "/serviceconfig.ini", second);
    }
    // Hands the caller's config on without resetting it; a second read into the same object
    // therefore shows what a reload replaces and what it leaves.
    int read(AssistantConfig& config) {
        return read_assistant_config(folder.path(), "vemtora_config.ini", "serviceconfig.ini",
                                     config);
    }
};

// login_mode is the text expected in the config, blanks and zeros included; account_page is the
// expected outcome of comparing that text with "1".
struct LoginModeRow {
    const char* name;
    const char* first_file;
    const char* login_mode;
    bool account_page;
};

TEST(AssistantConfigTest, LoginModeOpensTheAccountPageOnlyForExactlyOne) {
    // The mode is text, not a number: "01" and " 1" would both be one to a number parser, yet
    // neither opens the account page. The last two rows show that a missing line end costs no
    // character and that the CR of a CR LF never reaches the comparison.
    const LoginModeRow rows[] = {
        {"one", "mer_id=M1\nlogin_mode=1\n", "1", true},
        {"zero", "mer_id=M1\nlogin_mode=0\n", "0", false},
        {"leading zero", "mer_id=M1\nlogin_mode=01\n", "01", false},
        {"blank before", "mer_id=M1\nlogin_mode= 1\n", " 1", false},
        {"absent", "mer_id=M1\n", "", false},
        {"one on the last line, no line end", "mer_id=M1\nlogin_mode=1", "1", true},
        {"one with CR LF", "mer_id=M1\r\nlogin_mode=1\r\n", "1", true},
    };
    for (const LoginModeRow& row : rows) {
        SCOPED_TRACE(row.name);
        Files files;
        files.write(row.first_file, kComplete);
        AssistantConfig config;
        EXPECT_EQ(files.read(config), 1);
        EXPECT_EQ(config.login_mode, row.login_mode);
        EXPECT_EQ(config.login_mode == "1", row.account_page);
    }
}

struct MerchantRow {
    const char* name;
    const char* first_file;
    std::vector<std::string> ids;
};

TEST(AssistantConfigTest, MerchantIdsSplitAtEveryComma) {
    // A comma ends an id, and what follows the last comma counts only if it is not empty: "M1,M2,"
    // gives two ids, while "M1,,M2" gives three with an empty one in the middle. A wholly empty
    // value is the exception and gives one empty id, not none.
    const MerchantRow rows[] = {
        {"two and a trailing comma", "mer_id=M1,M2,\n", {"M1", "M2"}},
        {"double comma: an empty id between", "mer_id=M1,,M2\n", {"M1", "", "M2"}},
        {"empty value: one empty id", "mer_id=\n", {""}},
        {"blanks stay part of the ids", "mer_id= M1 , M2\n", {" M1 ", " M2"}},
        {"every mer_id line appends", "mer_id=M1\nmer_id=M2,M3\n", {"M1", "M2", "M3"}},
        {"last line without a line end keeps its last character", "mer_id=M1,M2", {"M1", "M2"}},
        {"a lone CR at the very end is a line end", "mer_id=M1\r", {"M1"}},
    };
    for (const MerchantRow& row : rows) {
        SCOPED_TRACE(row.name);
        Files files;
        files.write(row.first_file, kComplete);
        AssistantConfig config;
        // an empty id still makes the list present for the loaded check
        EXPECT_EQ(files.read(config), 1);
        // Comparing the whole vectors checks count and order too, so a dropped empty id or a
        // trimmed blank fails.
        EXPECT_EQ(config.mer_ids, row.ids);
    }
}

// An empty string stands for a key that is absent as well as for one without a value; the config
// does not tell the two apart.
struct ServiceRow {
    const char* name;
    const char* second_file;
    const char* server_url;
    const char* assistant_url;
    const char* client_key;
};

TEST(AssistantConfigTest, ServiceFileValuesKeepEveryCharacterButTheLineEnd) {
    const ServiceRow rows[] = {
        {"line ends", "server_url=http://s/\nassistant_url=http://a/\nassistant_client_key=K\n",
         "http://s/", "http://a/", "K"},
        {"CR LF", "server_url=http://s/\r\nassistant_url=http://a/\r\n", "http://s/", "http://a/",
         ""},
        // the updater reads the same file so: a last line without a line end loses nothing
        {"last line without a line end", "assistant_url=http://a/\nserver_url=http://s/",
         "http://s/", "http://a/", ""},
        {"last line holds only the key and =", "server_url=http://s/\nassistant_url=", "http://s/",
         "", ""},
        {"a value may hold =", "server_url=http://s/?a=b\n", "http://s/?a=b", "", ""},
        {"keys are exact: case and blanks", "Server_url=x\nserver_url =y\nserver_url=http://s/\n",
         "http://s/", "", ""},
        {"a key of the first file is no key here", "mer_id=M9\nserver_url=http://s/\n", "http://s/",
         "", ""},
    };
    for (const ServiceRow& row : rows) {
        SCOPED_TRACE(row.name);
        Files files;
        // kComplete has a server_url line of its own, so its other four lines are spelled out here
        // and each row brings the server_url it tests.
        files.write("mer_id=M1\n", std::string("product_id=P\nversion_id=V\ndevice_type=D\n"
                                               "sign_type=S\n") +
                                       row.second_file);
        AssistantConfig config;
        EXPECT_EQ(files.read(config), 1);
        EXPECT_EQ(config.server_url, row.server_url);
        EXPECT_EQ(config.assistant_url, row.assistant_url);
        EXPECT_EQ(config.client_key, row.client_key);
        // One row puts mer_id=M9 into the second file; finding M1 alone shows that the line added
        // nothing.
        EXPECT_EQ(config.mer_ids, std::vector<std::string>{"M1"});
    }
}

// "ca_file" names the CA certificates HTTPS trusts, as for the library: a setting of the
// second file, relative to the folder read from or absolute.
TEST(AssistantConfigTest, CaFileIsASettingOfTheSecondFile) {
    struct Row {
        const char* name;
        std::string first, second;
        // When true, the test puts the folder and a slash before expected, because the folder's
        // path is known only at run time.
        bool relative;        // expected: in the folder read from
        std::string expected; // else this exactly
    } rows[] = {
        {"relative", "mer_id=M1\n", "ca_file=certs/ca.pem\r\n", true, "certs/ca.pem"},
        {"absolute", "mer_id=M1\n", "ca_file=/etc/vemtora/ca.pem\n", false, "/etc/vemtora/ca.pem"},
        {"in the first file", "mer_id=M1\nca_file=/tmp/ca.pem\n", "", false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Files files;
        files.write(row.first, kComplete + row.second);
        AssistantConfig config;
        EXPECT_EQ(files.read(config), 1);
        // The relative row ends in CR LF, which has to be gone before the path is joined. In the
        // last row the key stands in the first file and has no effect, so the path stays empty.
        EXPECT_EQ(config.ca_file,
                  row.relative ? files.folder.path() + "/" + row.expected : row.expected);
    }
}

TEST(AssistantConfigTest, LinesOfTwoCharactersAreSkippedAndOfThreeRead) {
    // "x" and a line break (2) is skipped; "y=" and a line break (3) is a key with an empty
    // value; neither disturbs the lines around it.
    Files files;
    // Counted with their line breaks, "x", "=" and the bare CR LF are two characters each and "y="
    // is three. M1 and M2 both arrive, so a skipped line takes nothing of its neighbours with it.
    files.write("x\n=\nmer_id=M1\ny=\n\r\nmer_id=M2\n", kComplete);
    AssistantConfig config;
    EXPECT_EQ(files.read(config), 1);
    EXPECT_EQ(config.mer_ids, (std::vector<std::string>{"M1", "M2"}));

    // The config shows nothing of the key y, so the line parser is asked directly whether "y="
    // became an entry.
    ConfigFile lines;
    lines.parse("x\ny=\n", "lines");
    ASSERT_EQ(lines.entries().size(), 1u);
    EXPECT_EQ(lines.entries()[0].key, "y");
    EXPECT_EQ(lines.entries()[0].value, "");
}

TEST(AssistantConfigTest, OverlongKeysValuesAndLinesAreSkippedWhole) {
    // no piece of an over-long line may act as a line of its own
    const std::string long_value(1999, 'v');
    Files files;
    // The last line has 2100 x before "mer_id=M2". A reader that resumed in the middle of it could
    // take the tail for a merchant line, and M2 would turn up in the list.
    files.write("mer_id=" + long_value + "\nmer_id=" + long_value + "v\n" + std::string(100, 'k') +
                    "=x\nmer_id=M1\n" + std::string(2100, 'x') + "mer_id=M2\n",
                kComplete);
    AssistantConfig config;
    EXPECT_EQ(files.read(config), 1);
    EXPECT_EQ(config.mer_ids, (std::vector<std::string>{long_value, "M1"}));
}

TEST(AssistantConfigTest, AReloadTakesTheNewMerchantIdsOnlyAndKeepsAbsentFields) {
    Files files;
    files.write("mer_id=M1,M2\nlogin_mode=1\n",
                std::string(kComplete) + "assistant_url=http://a/\n");
    AssistantConfig config;
    ASSERT_EQ(files.read(config), 1);
    // No line of these files sets this field, so a reader that filled a new config and assigned it
    // over the old one would lose the value.
    config.private_key_path = "kept";
    // The ids are replaced as a whole. Within one reading several mer_id lines append, so a list
    // that was not emptied first would hold M1, M2 and M3 here.
    files.write("mer_id=M3\n", kComplete);
    EXPECT_EQ(files.read(config), 1);
    EXPECT_EQ(config.mer_ids, std::vector<std::string>{"M3"});
    // fields whose keys are gone keep what the earlier reading gave them
    EXPECT_EQ(config.login_mode, "1");
    EXPECT_EQ(config.assistant_url, "http://a/");
    EXPECT_EQ(config.private_key_path, "kept");
}

// A row sets both texts or neither: the loop tests first_file alone before it writes the two
// files.
struct IncompleteRow {
    const char* name;
    const char* first_file;
    const char* second_file;
};

TEST(AssistantConfigTest, AnIncompleteConfigurationLogsTheFirstFileName) {
    RUN_IN_OWN_FOLDER();
    // An empty sign_type counts as missing, whereas an empty mer_id value loads with one empty id,
    // as the merchant table above shows.
    const IncompleteRow rows[] = {
        {"server_url missing", "mer_id=M1\n",
         "product_id=P\nversion_id=V\ndevice_type=D\nsign_type=S\n"},
        {"no mer_id line", "login_mode=1\n", kComplete},
        {"sign_type empty", "mer_id=M1\n",
         "product_id=P\nversion_id=V\ndevice_type=D\nsign_type=\nserver_url=U\n"},
        {"no files at all", nullptr, nullptr},
    };
    set_log_suffix("_assist");
    for (const IncompleteRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Without this, the error line of an earlier row would satisfy the search below even if
        // the present row logged nothing.
        assist_test::clear_log();
        // The row with null texts writes no files and would otherwise read those of the row
        // before.
        platform::remove_file(exe_path("vemtora_config.ini"));
        platform::remove_file(exe_path("serviceconfig.ini"));
        if (row.first_file) {
            write_file(exe_path("vemtora_config.ini"), row.first_file);
            write_file(exe_path("serviceconfig.ini"), row.second_file);
        }
        AssistantConfig config;
        EXPECT_EQ(
            read_assistant_config(exe_dir(), "vemtora_config.ini", "serviceconfig.ini", config), 0);
        // The message names the first file even when the gap is in the second, as in the
        // server_url row. The CR LF is part of the search, so nothing may follow the name on its
        // line.
        EXPECT_NE(
            assist_test::log_text().find("ASSIST_LOG_ERROR " +
                                         assist_test::gbk("配置文件加载错误，请检查当前目录中的") +
                                         "vemtora_config.ini\r\n"),
            std::string::npos)
            << assist_test::log_text();
    }
}

TEST(AssistantConfigTest, ClientKeysAreFourteenPrintableAsciiCharacters) {
    EXPECT_TRUE(is_valid_client_key("Ab3$efGh9!kLm0"));
    EXPECT_FALSE(is_valid_client_key(""));
    EXPECT_FALSE(is_valid_client_key("Ab3$efGh9!kLm"));   // 13
    EXPECT_FALSE(is_valid_client_key("Ab3$efGh9!kLm01")); // 15
    // Still fourteen characters, so the blank alone causes the refusal.
    EXPECT_FALSE(is_valid_client_key("Ab3 efGh9!kLm0"));  // a blank
    // The two Chinese characters take four bytes in GBK and ten ASCII characters follow, fourteen
    // bytes in all: the length is right and the non-ASCII bytes are what is refused.
    EXPECT_FALSE(is_valid_client_key(assist_test::gbk("密钥") + "efGh9!kLm0"));
}

} // namespace
