// The configuration files, load_config and the merchant key-file check.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gateway/config_file.h"
#include "gateway/gateway_client.h"
#include "gateway/logger.h"
#include "gateway/message_box.h"
#include "platform/codepage.h"
#include "platform/program_paths.h"
#include "tests/gateway/sign_in/program_folder.h"

using test_support::MessageBoxRecorder;
using test_support::ProgramFolder;

namespace {

constexpr const char* kFirst = "vemtora_config.ini";
constexpr const char* kSecond = "serviceconfig.ini";

// Every key the second file needs for a complete configuration.
const std::string kCompleteSecond = "product_id=P1\n"
                                    "version_id=1.0\n"
                                    "device_type=01\n"
                                    "sign_type=YES\n"
                                    "server_url=http://127.0.0.1:1\n";

class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override { ProgramFolder::reset(); }

    MessageBoxRecorder boxes_;
    GatewayClient client_;
};

// ---- The line format ------------------------------------------------------------------

struct LineCase {
    const char* name;
    std::string text;
    std::vector<ConfigEntry> expected;
};

void PrintTo(const LineCase& row, std::ostream* out) {
    *out << row.name;
}

std::string repeat(char c, size_t n) {
    return std::string(n, c);
}

class ConfigLineTest : public ::testing::TestWithParam<LineCase> {
protected:
    void SetUp() override { ProgramFolder::reset(); }
};

TEST_P(ConfigLineTest, YieldsTheEntries) {
    const LineCase& row = GetParam();
    ConfigFile file;
    file.parse(row.text, "test.ini");
    ASSERT_EQ(file.entries().size(), row.expected.size());
    for (size_t i = 0; i < row.expected.size(); ++i) {
        EXPECT_EQ(file.entries()[i].key, row.expected[i].key) << "entry " << i;
        EXPECT_EQ(file.entries()[i].value, row.expected[i].value) << "entry " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ConfigLineTest,
    ::testing::Values(
        // "=" inside the value stays in it; only the first one splits.
        LineCase{"EqualsInValue",
                 "server_url=http://h/p?a=b&c=d\n",
                 {{"server_url", "http://h/p?a=b&c=d"}}},
        // Blanks belong to key and value; nothing is trimmed.
        LineCase{"NothingTrimmed", " k = v \n", {{" k ", " v "}}},
        // The CR of a CR LF line end goes, a CR anywhere else stays.
        LineCase{"CrLfEnd", "a=1\r\nb=2\r\n", {{"a", "1"}, {"b", "2"}}},
        LineCase{"LoneCrKept", "a=x\ry\n", {{"a", "x\ry"}}},
        // The last line needs no line break.
        LineCase{"LastLineWithoutBreak", "a=1\nsign_type=YES", {{"a", "1"}, {"sign_type", "YES"}}},
        // Three bytes with the line break set a key to the empty value ...
        LineCase{"ThreeByteLine", "k=\n", {{"k", ""}}},
        // ... two bytes or less are skipped, with or without the break.
        LineCase{"TwoByteLineSkipped", "=\nk=", {}},
        LineCase{"CrLfTwoByteLineSkipped", "=\r\n", {}},
        // No "=", no entry: section headers and comments are plain lines.
        LineCase{"SectionAndCommentLines", "[section]\n;mer_id\n#x=1\n", {{"#x", "1"}}},
        LineCase{"EmptyKey", "=abc\n", {{"", "abc"}}},
        // A zero byte ends the line's text, as in the C line reader.
        LineCase{"ZeroByteEndsLine", std::string("a=1\0junk\nb=2\n", 13), {{"a", "1"}, {"b", "2"}}},
        // The limits: a key of 99 and a value of 1999 bytes fit (a 2099-byte line) ...
        LineCase{"LongestLine",
                 repeat('k', 99) + "=" + repeat('v', 1999) + "\n",
                 {{repeat('k', 99), repeat('v', 1999)}}},
        // ... one byte more in key or value loses the line ...
        LineCase{"KeyTooLong", repeat('k', 100) + "=v\nb=2\n", {{"b", "2"}}},
        LineCase{"ValueTooLong", "a=" + repeat('v', 2000) + "\nb=2\n", {{"b", "2"}}},
        // ... and a line longer than the buffer is skipped whole: its tail, which the
        // piecewise reader would take for a line, sets nothing.
        LineCase{
            "OverlongLineSkippedWhole", repeat('x', 2099) + "mer_id=EVIL\nb=2\n", {{"b", "2"}}}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return info.param.name; });

TEST_F(ConfigTest, SkippedLongLinesAreLogged) {
    ConfigFile file;
    file.parse("a=" + repeat('v', 2000) + "\n" + repeat('x', 2100) + "\n", "x.ini");
    EXPECT_TRUE(file.entries().empty());
    const std::string log = ProgramFolder::log_text();
    EXPECT_NE(log.find("x.ini line 1"), std::string::npos) << log;
    EXPECT_NE(log.find("x.ini line 2"), std::string::npos) << log;
    EXPECT_NE(log.find("VEMTORA_LOG_ERROR"), std::string::npos) << log;
}

// ---- load_config ------------------------------------------------------------------------

struct MerchantIdCase {
    const char* name;
    const char* value;
    std::vector<std::string> ids;
};

void PrintTo(const MerchantIdCase& row, std::ostream* out) {
    *out << row.name;
}

class MerchantIdTest : public ConfigTest, public ::testing::WithParamInterface<MerchantIdCase> {};

TEST_P(MerchantIdTest, SplitsTheValue) {
    const MerchantIdCase& row = GetParam();
    ProgramFolder::write(kFirst, std::string("mer_id=") + row.value + "\n");
    ProgramFolder::write(kSecond, kCompleteSecond);
    EXPECT_EQ(client_.load_config(kFirst, kSecond), 1);
    EXPECT_EQ(client_.config.mer_ids, row.ids);
}

INSTANTIATE_TEST_SUITE_P(
    Values, MerchantIdTest,
    ::testing::Values(MerchantIdCase{"One", "M01", {"M01"}},
                      // A trailing comma adds nothing.
                      MerchantIdCase{"TrailingComma", "M01,M02,", {"M01", "M02"}},
                      // Two commas in a row give an empty id between their neighbours.
                      MerchantIdCase{"DoubleComma", "M01,,M02", {"M01", "", "M02"}},
                      MerchantIdCase{"LeadingComma", ",M01", {"", "M01"}},
                      // An empty value is one empty id, and the configuration counts as having ids.
                      MerchantIdCase{"Empty", "", {""}},
                      MerchantIdCase{"BlanksKept", " M01 , M02", {" M01 ", " M02"}}),
    [](const ::testing::TestParamInfo<MerchantIdCase>& info) { return info.param.name; });

TEST_F(ConfigTest, ReadsEveryKeyOfItsFile) {
    ProgramFolder::write(kFirst, "mer_id=M01,M02\npublic_key=server_pub.pem\n");
    ProgramFolder::write(kSecond, "product_id=P1\r\n"
                                  "version_id=1.0\r\n"
                                  "softpos_version_id=2.3.4\r\n"
                                  "device_type=01\r\n"
                                  "server_url=https://h:8443/gw?x=1\r\n"
                                  "sign_type=YES");
    ASSERT_EQ(client_.load_config(kFirst, kSecond), 1);
    EXPECT_EQ(client_.config.mer_ids, (std::vector<std::string>{"M01", "M02"}));
    EXPECT_EQ(client_.config.product_id, "P1");
    EXPECT_EQ(client_.config.version_id, "1.0");
    EXPECT_EQ(client_.config.softpos_version_id, "2.3.4");
    EXPECT_EQ(client_.config.device_type, "01");
    EXPECT_EQ(client_.config.server_url, "https://h:8443/gw?x=1");
    EXPECT_EQ(client_.config.sign_type, "YES");
    EXPECT_EQ(client_.base_dir, exe_dir());
    EXPECT_EQ(client_.public_key_path, exe_dir() + "/server_pub.pem");
}

TEST_F(ConfigTest, KeysOfTheOtherFileAreIgnored) {
    ProgramFolder::write(kFirst, "mer_id=M01\nserver_url=http://first\nproduct_id=first\n");
    ProgramFolder::write(kSecond, kCompleteSecond + "mer_id=M99\npublic_key=k.pem\n");
    ASSERT_EQ(client_.load_config(kFirst, kSecond), 1);
    EXPECT_EQ(client_.config.mer_ids, std::vector<std::string>{"M01"});
    EXPECT_EQ(client_.config.server_url, "http://127.0.0.1:1");
    EXPECT_EQ(client_.config.product_id, "P1");
    EXPECT_EQ(client_.public_key_path, "");
}

TEST_F(ConfigTest, KeyReadAgainReplacesTheEarlierValue) {
    ProgramFolder::write(kFirst, "mer_id=M01\nmer_id=M02\n");
    ProgramFolder::write(kSecond, kCompleteSecond + "version_id=2.0\n");
    ASSERT_EQ(client_.load_config(kFirst, kSecond), 1);
    EXPECT_EQ(client_.config.version_id, "2.0");
    // mer_id adds to the list instead.
    EXPECT_EQ(client_.config.mer_ids, (std::vector<std::string>{"M01", "M02"}));
}

TEST_F(ConfigTest, OptionalKeysMayBeMissing) {
    ProgramFolder::write(kFirst, "mer_id=M01\n");
    ProgramFolder::write(kSecond, kCompleteSecond);
    EXPECT_EQ(client_.load_config(kFirst, kSecond), 1);
    EXPECT_EQ(client_.config.softpos_version_id, "");
    EXPECT_EQ(client_.public_key_path, "");
    EXPECT_EQ(client_.config.ca_file, ""); // HTTPS trusts the system's store
}

// "ca_file" of the second file names the CA certificates HTTPS trusts: a relative path in
// the program folder, an absolute one as it stands; in the first file it means nothing.
TEST_F(ConfigTest, CaFileIsASettingOfTheSecondFile) {
    struct Row {
        const char* name;
        std::string first_extra;
        std::string second_extra;
        std::string expected;
    } rows[] = {
        {"relative", "", "ca_file=certs/test_ca.pem\n", ProgramFolder::path("certs/test_ca.pem")},
        {"absolute", "", "ca_file=/etc/vemtora/ca.pem\n", "/etc/vemtora/ca.pem"},
        {"empty value", "", "ca_file=\n", ""},
        {"in the first file", "ca_file=/tmp/ca.pem\n", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ProgramFolder::write(kFirst, "mer_id=M01\n" + row.first_extra);
        ProgramFolder::write(kSecond, kCompleteSecond + row.second_extra);
        EXPECT_EQ(client_.load_config(kFirst, kSecond), 1);
        EXPECT_EQ(client_.config.ca_file, row.expected);
    }
}

// Each required key missing in turn (or the key misspelt with a blank) gives 0 and the
// log line naming the first file as passed.
TEST_F(ConfigTest, IncompleteConfigurationIsLogged) {
    struct Row {
        const char* name;
        std::string first;
        std::string second;
    };
    const std::vector<Row> rows = {
        {"NoMerchantIds", "public_key=k.pem\n", kCompleteSecond},
        {"BlankBeforeEquals", "mer_id =M01\n", kCompleteSecond},
        {"NoProductId", "mer_id=M01\n", "version_id=1\ndevice_type=1\nsign_type=Y\nserver_url=u\n"},
        {"NoVersionId", "mer_id=M01\n", "product_id=1\ndevice_type=1\nsign_type=Y\nserver_url=u\n"},
        {"NoDeviceType", "mer_id=M01\n", "product_id=1\nversion_id=1\nsign_type=Y\nserver_url=u\n"},
        {"NoSignType", "mer_id=M01\n", "product_id=1\nversion_id=1\ndevice_type=1\nserver_url=u\n"},
        {"NoServerUrl", "mer_id=M01\n", "product_id=1\nversion_id=1\ndevice_type=1\nsign_type=Y\n"},
        {"EmptyServerUrl", "mer_id=M01\n", kCompleteSecond + "server_url=\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ProgramFolder::reset();
        ProgramFolder::write(kFirst, row.first);
        ProgramFolder::write(kSecond, row.second);
        EXPECT_EQ(client_.load_config(kFirst, kSecond), 0);
        EXPECT_NE(ProgramFolder::log_text().find(
                      gbk_text("VEMTORA_LOG_ERROR 配置文件加载错误，请检查当前目录中的") + kFirst),
                  std::string::npos);
    }
}

TEST_F(ConfigTest, MissingFirstFileKeepsTheProgramFolder) {
    ProgramFolder::write(kSecond, kCompleteSecond);
    EXPECT_EQ(client_.load_config(kFirst, kSecond), 0);
    EXPECT_TRUE(client_.config.mer_ids.empty());
    EXPECT_EQ(client_.config.product_id, "P1");
    // The key path is built in the program folder, never at the file-system root.
    EXPECT_EQ(client_.base_dir, exe_dir());
    client_.check_merchant_key_file("M01");
    EXPECT_EQ(client_.private_key_path, exe_dir() + "/M01_pri.pem");
}

// Every load reads afresh: loading twice does not double the ids, and an id or key
// removed from a file is gone at the next load.
TEST_F(ConfigTest, EveryLoadStartsFromNothing) {
    ProgramFolder::write(kFirst, "mer_id=M01,M02\npublic_key=k.pem\n");
    ProgramFolder::write(kSecond, kCompleteSecond + "softpos_version_id=9\n");
    ASSERT_EQ(client_.load_config(kFirst, kSecond), 1);
    ASSERT_EQ(client_.load_config(kFirst, kSecond), 1);
    EXPECT_EQ(client_.config.mer_ids, (std::vector<std::string>{"M01", "M02"}));

    ProgramFolder::write(kFirst, "mer_id=M02\n");
    ProgramFolder::write(kSecond, "product_id=P1\nversion_id=1.0\ndevice_type=01\nsign_type=YES\n");
    EXPECT_EQ(client_.load_config(kFirst, kSecond), 0);
    EXPECT_EQ(client_.config.mer_ids, std::vector<std::string>{"M02"});
    EXPECT_EQ(client_.config.server_url, "");
    EXPECT_EQ(client_.config.softpos_version_id, "");
    EXPECT_EQ(client_.public_key_path, "");

    // Both files gone: nothing of the earlier loads is left.
    ProgramFolder::reset();
    EXPECT_EQ(client_.load_config(kFirst, kSecond), 0);
    EXPECT_TRUE(client_.config.mer_ids.empty());
    EXPECT_EQ(client_.config.product_id, "");
}

// ---- check_merchant_key_file --------------------------------------------------------

TEST_F(ConfigTest, KeyFileInTheProgramFolderIsFound) {
    ProgramFolder::write("M01_pri.pem", "key");
    EXPECT_TRUE(client_.check_merchant_key_file("M01"));
    EXPECT_EQ(client_.private_key_path, exe_dir() + "/M01_pri.pem");
    EXPECT_TRUE(boxes_.boxes().empty());
}

TEST_F(ConfigTest, MissingKeyFileShowsTheBox) {
    ProgramFolder::write("M01_pri.pem", "key");
    EXPECT_FALSE(client_.check_merchant_key_file("M02"));
    EXPECT_EQ(client_.private_key_path, exe_dir() + "/M02_pri.pem");
    ASSERT_EQ(boxes_.boxes().size(), 1u);
    EXPECT_EQ(boxes_.boxes()[0].first, gbk_text("配置错误"));
    EXPECT_EQ(boxes_.boxes()[0].second, gbk_text("该商户号缺少私钥文件，请联系管理员"));
}

TEST_F(ConfigTest, FolderNamedLikeAKeyFileIsNoKeyFile) {
    ProgramFolder::write("M01_pri.pem/x", "");
    EXPECT_FALSE(client_.check_merchant_key_file("M01"));
    EXPECT_EQ(boxes_.boxes().size(), 1u);
}

// A merchant id becomes part of the key path: ids that would lead elsewhere are refused
// with the same box, even where the file they point at exists.
TEST_F(ConfigTest, UnsafeMerchantIdsAreRefused) {
    const std::string folder = exe_dir().substr(exe_dir().rfind('/') + 1);
    ProgramFolder::write("sub/M01_pri.pem", "key");
    ProgramFolder::write("M01_pri.pem", "key");
    ProgramFolder::write("a..b_pri.pem", "key");
    ProgramFolder::write("sub\\M01_pri.pem", "key");
    const std::vector<std::string> ids = {
        "", "sub/M01", "../" + folder + "/M01", "..", "a..b", "sub\\M01", std::string("M01\0x", 5),
    };
    for (const std::string& id : ids) {
        SCOPED_TRACE("id \"" + id + "\"");
        boxes_.clear();
        client_.private_key_path = "stale";
        EXPECT_FALSE(client_.check_merchant_key_file(id));
        EXPECT_EQ(client_.private_key_path, "");
        ASSERT_EQ(boxes_.boxes().size(), 1u);
        EXPECT_EQ(boxes_.boxes()[0].first, gbk_text("配置错误"));
        EXPECT_EQ(boxes_.boxes()[0].second, gbk_text("该商户号缺少私钥文件，请联系管理员"));
    }
}

TEST_F(ConfigTest, WithoutABoxFunctionTheBoxIsLogged) {
    set_message_box_function(nullptr);
    EXPECT_FALSE(client_.check_merchant_key_file("M09"));
    const std::string log = ProgramFolder::log_text();
    EXPECT_NE(log.find(gbk_text("VEMTORA_LOG_ERROR 配置错误: 该商户号缺少私钥文件，请联系管理员")),
              std::string::npos)
        << log;
}

} // namespace
