// The real libvemtora.so, loaded by this test program as a till would load it.

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <set>

#include "gateway/digest.h"
#include "gateway/logger.h"
#include "platform/dynamic_library.h"
#include "platform/owners/file.h"
#include "service/vemtora.h"
#include "tests/service/program_run.h"

namespace {

// The library's boxes must not wait for a cashier here: without a display they are logged
// and answer at once.
[[maybe_unused]] const bool g_noDisplay = [] { return unsetenv("DISPLAY") == 0; }();

using Texts = std::vector<std::string>;

typedef int (*PayFn)(CString, CString, CString, CString, CString, CString, CString, CString,
                     CString);
typedef int (*RevokeFn)(CString, CString, CString, CString, CString, CString, CString, CString,
                        CString);
typedef int (*RefundFn)(CString, CString, CString, CString, CString, CString, CString, CString,
                        CString, CString, CString, CString, CString);
typedef int (*AddValueFn)(CString, CString, CString, CString, CString, CString, CString,
                          CString, CString, CString, CString);

int g_jsonCalls = 0;
int g_recordCalls = 0;
int count_json(std::string) { return ++g_jsonCalls; }
int count_record(CString, CString, CString, CString, CString, CString, CString, CString,
                 CString, CString, CString, CString, CString, CString, CString, CString, CString,
                 CString, CString, CString, CString, CString, CString) {
    return ++g_recordCalls;
}

class Library : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(library_.open(VEMTORA_LIBRARY_PATH)) << library_.error();
        request_ = library_.entry<VemtoraRequestFn>("vemtora_request");
        register_record_ = library_.entry<VemtoraResponseCallbackFn>("vemtora_response_callback");
        register_json_ =
            library_.entry<VemtoraResponseJsonCallbackFn>("vemtora_responseJson_callback");
        ASSERT_TRUE(request_ && register_record_ && register_json_) << library_.error();
        g_jsonCalls = g_recordCalls = 0;
    }
    // Windows of the library may still run code of it; a till keeps it to the end.
    void TearDown() override { library_.keep_loaded(); }

    platform::DynamicLibrary library_;
    VemtoraRequestFn request_ = nullptr;
    VemtoraResponseCallbackFn register_record_ = nullptr;
    VemtoraResponseJsonCallbackFn register_json_ = nullptr;
};

TEST_F(Library, ExportsOnlyItsSevenEntries) {
    PipePtr nm(popen("nm -D --defined-only '" VEMTORA_LIBRARY_PATH "'", "r"));
    ASSERT_NE(nm, nullptr);
    std::set<std::string> names;
    char line[1024];
    while (std::fgets(line, sizeof line, nm.get())) {
        std::string text(line);
        text.erase(text.find_last_not_of("\r\n") + 1);
        names.insert(text.substr(text.rfind(' ') + 1));
    }
    ASSERT_EQ(close_pipe(std::move(nm)), 0);
    EXPECT_EQ(names, (std::set<std::string>{"vemtora_request", "vemtora_pay", "vemtora_revoke",
                                            "vemtora_refund", "vemtora_add_value",
                                            "vemtora_response_callback",
                                            "vemtora_responseJson_callback"}));
}

TEST_F(Library, NullRegistrationReturns0AndAnotherReturns1) {
    EXPECT_EQ(register_json_(nullptr), 0);
    EXPECT_EQ(register_record_(nullptr), 0);
    EXPECT_EQ(register_json_(count_json), 1);
    EXPECT_EQ(register_record_(count_record), 1);
    EXPECT_EQ(register_json_(nullptr), 0);
    EXPECT_EQ(register_json_(count_json), 1);
    EXPECT_EQ(register_record_(count_record), 1);
}

TEST_F(Library, FieldByFieldEntriesReturn1) {
    auto pay = library_.entry<PayFn>("vemtora_pay");
    auto revoke = library_.entry<RevokeFn>("vemtora_revoke");
    auto refund = library_.entry<RefundFn>("vemtora_refund");
    auto add_value = library_.entry<AddValueFn>("vemtora_add_value");
    ASSERT_TRUE(pay && revoke && refund && add_value);
    const CString t("20240101");
    EXPECT_EQ(pay(t, t, t, t, t, t, t, t, t), 1);
    EXPECT_EQ(revoke(t, t, t, t, t, t, t, t, t), 1);
    EXPECT_EQ(refund(t, t, t, t, t, t, t, t, t, t, t, t, t), 1);
    EXPECT_EQ(add_value("01", t, t, t, t, t, t, t, t, t, t), 1);
    EXPECT_EQ(add_value("99", CString(), t, t, t, t, t, t, t, t, t), 1);
}

struct RequestRow {
    const char* name;
    std::string argument;
    int result;
    Texts log_lines; // lines that follow the request line, from the level on
    // A pay request in this folder without configuration ends at its first check: the
    // box's answers come (one record, one JSON) and log_lines are the last lines only.
    bool answered = false;
    // Revoke, refund and add value end there too, their box answering with one JSON text
    // alone, after a log line that holds this text.
    const char* box_line = nullptr;
};

// Test names and failure messages show the row by its name.
void PrintTo(const RequestRow& row, std::ostream* os) { *os << row.name; }

std::string encoded(const std::string& json) { return base64_encode(json, false); }

// The configuration check's box, as the log tells it where no box can be shown (GBK).
const char kNoMerchantBox[] =
    "\xc5\xe4\xd6\xc3\xb4\xed\xce\xf3 / " // 配置错误
    "\xc5\xe4\xd6\xc3\xce\xc4\xbc\xfe\xd6\xd0\xce\xb4\xb6\xa8\xd2\xe5\xc9\xcc\xbb\xa7"
    "\xba\xc5"; // 配置文件中未定义商户号

const RequestRow kRequestRows[] = {
    {"empty_argument", "", 1, {"VEMTORA_LOG_ERROR Json parse failed "}},
    {"not_base64", "%%%%", 1, {"VEMTORA_LOG_ERROR Json parse failed "}},
    {"array_top_level", encoded(R"([{"operationCode":"00"}])"), 1,
     {R"(VEMTORA_LOG_ERROR OperationCode is not present [{"operationCode":"00"}])"}},
    {"numeric_operation_code", encoded(R"({"operationCode":1})"), 1,
     {R"(VEMTORA_LOG_ERROR OperationCode is not present {"operationCode":1})"}},
    {"unknown_code_logs_nothing_more", encoded(R"({"operationCode":"99"})"), 1, {}},
    {"revoke", encoded(R"({"operationCode":"01","merId":"MER","ordSeq":"S1"})"), 0, {}, false,
     kNoMerchantBox},
    {"refund", encoded(R"({"operationCode":"02","refundAmt":50})"), 0, {}, false,
     kNoMerchantBox},
    {"add_value_with_order_lines_array",
     encoded(R"({"operationCode":"03","serviceCode":"01","ordDetail":[{"itemId":"1"}]})"), 0,
     {}, false, kNoMerchantBox},
    {"add_value_unknown_service", encoded(R"({"operationCode":"03","serviceCode":"09"})"), 0,
     {}, false, kNoMerchantBox},
    // No payment runs yet, so the pay request does not end paid.
    {"pay_with_order_lines_string",
     encoded(R"({"operationCode":"00","ordDetail":"[]","ordAmt":100})"), 1,
     {"Debug after vemtora_pay in vemtora_request", "Debug GetLastError: Error Code = "}, true},
    {"pay_without_order_lines", encoded(R"({"operationCode":"00"})"), 1,
     {"Debug after vemtora_pay in vemtora_request", "Debug GetLastError: Error Code = "}, true},
};

class LibraryRequest : public Library, public ::testing::WithParamInterface<RequestRow> {};

// The log lines after "Get vemtora_request request:" + argument, without their time stamps.
Texts lines_after_request(const std::string& argument) {
    const std::string log = file_text(log_dir() + "/" + log_file_name());
    const std::string request_line = "VEMTORA_LOG_INFO Get vemtora_request request:" + argument +
                                     "\r\n";
    size_t at = log.find(request_line);
    if (at == std::string::npos) {
        ADD_FAILURE() << "no request line in\n" << log;
        return {};
    }
    Texts lines;
    for (at += request_line.size(); at < log.size();) {
        const size_t end = log.find("\r\n", at);
        const std::string line = log.substr(at, end - at);
        const size_t level = line.find(":  ");
        lines.push_back(level == std::string::npos ? line : line.substr(level + 3));
        at = end == std::string::npos ? log.size() : end + 2;
    }
    return lines;
}

TEST_P(LibraryRequest, ReturnsTheResultAndLogsWhy) {
    RUN_IN_OWN_FOLDER();
    const RequestRow& row = GetParam();
    ASSERT_EQ(register_json_(count_json), 1);
    ASSERT_EQ(register_record_(count_record), 1);
    EXPECT_EQ(request_(row.argument), row.result);
    Texts lines = lines_after_request(row.argument);
    // The last system error code differs from run to run.
    for (std::string& line : lines) {
        if (line.rfind("Debug GetLastError: Error Code = ", 0) == 0) {
            line.resize(std::string("Debug GetLastError: Error Code = ").size());
        }
    }
    if (row.box_line) {
        bool found = false;
        for (const std::string& line : lines) {
            found = found || line.find(row.box_line) != std::string::npos;
        }
        EXPECT_TRUE(found) << testing::PrintToString(lines);
        EXPECT_EQ(g_jsonCalls, 1);
        EXPECT_EQ(g_recordCalls, 0);
        return;
    }
    if (row.answered && lines.size() > row.log_lines.size()) {
        lines.erase(lines.begin(), lines.end() - static_cast<long>(row.log_lines.size()));
    }
    EXPECT_EQ(lines, row.log_lines);
    EXPECT_EQ(g_jsonCalls, row.answered ? 1 : 0);
    EXPECT_EQ(g_recordCalls, row.answered ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Requests, LibraryRequest, ::testing::ValuesIn(kRequestRows),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
