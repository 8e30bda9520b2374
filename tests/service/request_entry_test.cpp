#include "service/request_entry.h"

#include <cctype>

#include <gtest/gtest.h>

#include "gateway/digest.h"
#include "gateway/logger.h"
#include "gateway/records/host_answers.h"
#include "gateway/records/pay.h"
#include "gateway/records/query.h"
#include "service/answer_delivery.h"
#include "service/library_interface.h"
#include "tests/service/host_recorder.h"
#include "tests/service/program_run.h"

namespace {

using Texts = std::vector<std::string>;

std::string encoded(const std::string& json) { return base64_encode(json, false); }

// The error lines of the log this test wrote (it runs in a folder of its own).
Texts error_lines() {
    const std::string log = file_text(log_dir() + "/" + log_file_name());
    Texts lines;
    const std::string level = "VEMTORA_LOG_ERROR ";
    for (size_t at = log.find(level); at != std::string::npos; at = log.find(level, at + 1)) {
        const size_t end = log.find("\r\n", at);
        lines.push_back(log.substr(at + level.size(), end - at - level.size()));
    }
    return lines;
}

struct DecodeRow {
    const char* name;
    std::string argument; // the text handed to the entry
    int result;
    std::string code;
    Texts arguments; // the entry's arguments, in its parameter order
    Texts errors;    // the error lines logged
};

// Test names and failure messages show the row by its name.
void PrintTo(const DecodeRow& row, std::ostream* os) { *os << row.name; }

const char* const kPayAll = R"({"operationCode":"00","deviceId":"dev","ordDetail":"[]",
    "ordAmt":"100","merOrdDate":"20240101","merOrdId":"M1","merTermId":"T1","merDepId":"D1",
    "merId":"MER","addiInfo":"remark","ordDate":"unused","refundAmt":"unused"})";
const char* const kRevokeAll = R"({"operationCode":"01","merId":"MER","deviceId":"dev",
    "ordDate":"20240102","ordSeq":"S1","ordAmt":"100","merDepId":"D1","merTermId":"T1",
    "merOrdDate":"20240101","merOrdId":"M1","ordDetail":"unused"})";
const char* const kRefundAll = R"({"operationCode":"02","merId":"MER","merDepId":"D1",
    "merTermId":"T1","merOrdDate":"20240101","merOrdId":"M1","ordDate":"20240102","ordSeq":"S1",
    "ordAmt":"100","refundMerOrdDate":"20240103","refundMerOrdId":"R1","refundOrdDetail":"[]",
    "refundAmt":"50","deviceId":"dev"})";
const char* const kAddValueAll = R"({"operationCode":"03","serviceCode":"01","merId":"MER",
    "merDepId":"D1","merTermId":"T1","merOrdDate":"20240101","merOrdId":"M1","ordPayType":"P",
    "accId":"ACC","ordDetail":"[]","ordAmt":"100","addiInfo":"remark","deviceId":"unused"})";

const DecodeRow kDecodeRows[] = {
    // Each member lands at its position in the entry's parameter list.
    {"pay_members_in_parameter_order", encoded(kPayAll), kRequestDecoded, "00",
     {"dev", "[]", "100", "20240101", "M1", "T1", "D1", "MER", "remark"}, {}},
    {"revoke_members_in_parameter_order", encoded(kRevokeAll), kRequestDecoded, "01",
     {"MER", "dev", "20240102", "S1", "100", "D1", "T1", "20240101", "M1"}, {}},
    {"refund_members_in_parameter_order", encoded(kRefundAll), kRequestDecoded, "02",
     {"MER", "D1", "T1", "20240101", "M1", "20240102", "S1", "100", "20240103", "R1", "[]", "50",
      "dev"},
     {}},
    {"add_value_members_in_parameter_order", encoded(kAddValueAll), kRequestDecoded, "03",
     {"01", "MER", "D1", "T1", "20240101", "M1", "P", "ACC", "[]", "100", "remark"}, {}},
    // Missing members are empty texts; "ordDetail" alone becomes "null" and a line break.
    {"absent_members", encoded(R"({"operationCode":"00"})"), kRequestDecoded, "00",
     {"", "null\n", "", "", "", "", "", "", ""}, {}},
    {"order_lines_as_array_pass_as_styled_text",
     encoded(R"({"operationCode":"00","ordDetail":[{"quantity":"1","itemName":"药"}]})"),
     kRequestDecoded, "00",
     {"", "[\n   {\n      \"itemName\" : \"药\",\n      \"quantity\" : \"1\"\n   }\n]\n", "", "",
      "", "", "", "", ""},
     {}},
    {"order_lines_as_string_pass_unchanged",
     encoded(R"({"operationCode":"00","ordDetail":"[{\"itemName\":\"x\"}]"})"), kRequestDecoded,
     "00", {"", R"([{"itemName":"x"}])", "", "", "", "", "", "", ""}, {}},
    {"order_lines_null", encoded(R"({"operationCode":"00","ordDetail":null})"), kRequestDecoded,
     "00", {"", "null\n", "", "", "", "", "", "", ""}, {}},
    {"order_lines_as_object_are_empty",
     encoded(R"({"operationCode":"00","ordDetail":{"itemName":"x"}})"), kRequestDecoded, "00",
     {"", "", "", "", "", "", "", "", ""}, {}},
    {"order_lines_as_number_are_empty", encoded(R"({"operationCode":"00","ordDetail":5})"),
     kRequestDecoded, "00", {"", "", "", "", "", "", "", "", ""}, {}},
    {"add_value_order_lines_as_array", encoded(R"({"operationCode":"03","ordDetail":[1,2]})"),
     kRequestDecoded, "03", {"", "", "", "", "", "", "", "", "[ 1, 2 ]\n", "", ""}, {}},
    // The array rule is "ordDetail"'s alone.
    {"refund_order_lines_as_array_are_empty",
     encoded(R"({"operationCode":"02","refundOrdDetail":[{"itemName":"x"}]})"), kRequestDecoded,
     "02", {"", "", "", "", "", "", "", "", "", "", "", "", ""}, {}},
    {"amount_as_number_is_empty", encoded(R"({"operationCode":"00","ordAmt":100})"),
     kRequestDecoded, "00", {"", "null\n", "", "", "", "", "", "", ""}, {}},
    {"amount_as_bool_is_empty", encoded(R"({"operationCode":"01","ordAmt":true})"),
     kRequestDecoded, "01", {"", "", "", "", "", "", "", "", ""}, {}},
    // Member texts keep the encoding they came in.
    {"utf8_member_passes_unconverted",
     encoded(R"({"operationCode":"00","addiInfo":"备注 \u4e2d"})"), kRequestDecoded, "00",
     {"", "null\n", "", "", "", "", "", "", "备注 中"}, {}},
    {"comments_are_allowed", encoded("/* till */ {\"operationCode\":\"01\" // revoke\n}"),
     kRequestDecoded, "01", {"", "", "", "", "", "", "", "", ""}, {}},
    // The decoded bytes end at the first zero byte.
    {"decoded_text_ends_at_zero_byte",
     encoded(std::string("{\"operationCode\":\"01\"}\0{{{", 26)), kRequestDecoded, "01",
     {"", "", "", "", "", "", "", "", ""}, {}},
    // Texts that cannot be read: result 1 and a line naming why.
    {"empty_argument", "", kRequestUnreadable, "", {}, {"Json parse failed "}},
    {"not_base64", "!!!!", kRequestUnreadable, "", {}, {"Json parse failed "}},
    {"not_json", encoded("operationCode=00"), kRequestUnreadable, "", {},
     {"Json parse failed operationCode=00"}},
    {"array_top_level", encoded(R"(["00"])"), kRequestUnreadable, "", {},
     {R"(OperationCode is not present ["00"])"}},
    {"numeric_operation_code", encoded(R"({"operationCode":0})"), kRequestUnreadable, "", {},
     {R"(OperationCode is not present {"operationCode":0})"}},
    {"missing_operation_code", encoded(R"({"merId":"MER"})"), kRequestUnreadable, "", {},
     {R"(OperationCode is not present {"merId":"MER"})"}},
    // A string code other than the four, compared exactly: result 1 without a line.
    {"unknown_code", encoded(R"({"operationCode":"04"})"), kRequestUnknownCode, "04", {}, {}},
    {"code_with_blank", encoded(R"({"operationCode":"00 "})"), kRequestUnknownCode, "00 ", {},
     {}},
    {"code_without_leading_zero", encoded(R"({"operationCode":"1"})"), kRequestUnknownCode,
     "1", {}, {}},
};

class DecodeRequest : public ::testing::TestWithParam<DecodeRow> {};

TEST_P(DecodeRequest, GivesTheEntryArgumentsOrTheFailure) {
    RUN_IN_OWN_FOLDER();
    const DecodeRow& row = GetParam();
    DecodedRequest decoded;
    ASSERT_EQ(decode_request(row.argument, decoded), row.result);
    EXPECT_EQ(decoded.operation_code, row.code);
    if (row.result == kRequestDecoded) {
        EXPECT_EQ(decoded.arguments, row.arguments);
    }
    EXPECT_EQ(error_lines(), row.errors);
}

INSTANTIATE_TEST_SUITE_P(Requests, DecodeRequest, ::testing::ValuesIn(kDecodeRows),
                         [](const auto& info) { return std::string(info.param.name); });

// The request's secrets never reach the log, not even one Base64 decoding away: the request
// line shows the masked request's Base64 (or, for an argument that is no Base64 of a
// request with secrets, the argument masked as a text), the failure lines the masked text.
struct LoggedRequestRow {
    const char* name;
    std::string argument;
    std::string request_line; // what follows "Get vemtora_request request:"
    Texts errors;
};

void PrintTo(const LoggedRequestRow& row, std::ostream* os) { *os << row.name; }

const char* const kSecretRequest =
    R"({"operationCode":"09","accId":"6222020200112233","payPwd":"123456","merId":"MER"})";
// A request the reader parses shows as its masked reading, written out again.
const char* const kSecretMasked =
    "{\n   \"accId\" : \"************2233\",\n   \"merId\" : \"MER\",\n   \"operationCode\" "
    ": \"09\",\n   \"payPwd\" : \"******\"\n}\n";
const char* const kBrokenSecret = R"({"operationCode":"00","certNo":"110101199003074512",)";
const char* const kBrokenMasked = R"({"operationCode":"00","certNo":"**************4512",)";
const char* const kArraySecret = R"([{"accNo":"8800123456789"}])";
const char* const kArrayMasked = "[\n   {\n      \"accNo\" : \"*********6789\"\n   }\n]\n";
const char* const kPlainSecret = R"({"operationCode":"09","payPwd":"654321"})";
const char* const kPlainMasked =
    "{\n   \"operationCode\" : \"09\",\n   \"payPwd\" : \"******\"\n}\n";

// The names as the reader reads them: escapes hide no member.
const char* const kEscapedNames = R"({"operationCode":"09","merId":"MER",)"
                                  R"("acc\u0049d":"6222021234567890123","pay\u0050wd":"654321"})";
const char* const kEscapedNamesMasked =
    "{\n   \"accId\" : \"***************0123\",\n   \"merId\" : \"MER\",\n   \"operationCode\" "
    ": \"09\",\n   \"payPwd\" : \"******\"\n}\n";
const char* const kEscapedNamesCut = R"({"operationCode":"09","merId":"MER",)"
                                     R"("acc\u0049d":"6222021234567890123","pay\u0050wd":"654321)";
const char* const kEscapedNamesCutMasked =
    R"({"operationCode":"09","merId":"MER",)"
    R"("acc\u0049d":"***************0123","pay\u0050wd":"******)";

const LoggedRequestRow kLoggedRequestRows[] = {
    {"escaped_secret_names", encoded(kEscapedNames), encoded(kEscapedNamesMasked), {}},
    {"escaped_secret_names_cut", encoded(kEscapedNamesCut), encoded(kEscapedNamesCutMasked),
     {std::string("Json parse failed ") + kEscapedNamesCutMasked}},
    {"secrets_in_a_request", encoded(kSecretRequest), encoded(kSecretMasked), {}},
    {"secrets_in_a_request_that_does_not_parse", encoded(kBrokenSecret), encoded(kBrokenMasked),
     {std::string("Json parse failed ") + kBrokenMasked}},
    {"secrets_without_an_operation_code", encoded(kArraySecret), encoded(kArrayMasked),
     {"OperationCode is not present ["}}, // the masked text, written out over lines
    // A host that forgot the Base64 form: the argument itself is the request.
    {"secrets_in_an_argument_that_is_no_base64", kPlainSecret, kPlainMasked,
     {"Json parse failed "}},
    // Nothing to hide: the argument as the host sent it.
    {"no_secrets", encoded(R"({"operationCode":"09","merId":"MER"})"),
     encoded(R"({"operationCode":"09","merId":"MER"})"), {}},
};

class LoggedRequest : public ::testing::TestWithParam<LoggedRequestRow> {};

TEST_P(LoggedRequest, ShowsNoSecret) {
    RUN_IN_OWN_FOLDER();
    const LoggedRequestRow& row = GetParam();
    vemtora_request(row.argument);
    const std::string log = file_text(log_dir() + "/" + log_file_name());
    const std::string label = "VEMTORA_LOG_INFO Get vemtora_request request:";
    const size_t at = log.find(label);
    ASSERT_NE(at, std::string::npos) << log;
    // The message runs to the next line's time (a message may hold line breaks).
    size_t end = log.find("\r\n", at);
    while (end != std::string::npos && end + 2 < log.size() &&
           !std::isdigit(static_cast<unsigned char>(log[end + 2]))) {
        end = log.find("\r\n", end + 2);
    }
    std::string message = log.substr(at + label.size(), end - at - label.size());
    for (size_t cr; (cr = message.find("\r\n")) != std::string::npos;) {
        message.erase(cr, 1);
    }
    EXPECT_EQ(message, row.request_line);
    Texts errors = error_lines();
    if (!errors.empty() && errors[0].rfind("Json parse failed ", 0) == 0 &&
        row.errors == Texts{"Json parse failed "}) {
        errors[0] = "Json parse failed "; // the decoder's bytes of a text that is no Base64
    }
    EXPECT_EQ(errors, row.errors);
    for (const char* secret :
         {"6222020200112233", "123456", "110101199003074512", "8800123456789", "654321",
          "6222021234567890123"}) {
        EXPECT_EQ(log.find(secret), std::string::npos) << secret << " in\n" << log;
    }
    if (row.argument != row.request_line) {
        EXPECT_EQ(log.find(row.argument), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Requests, LoggedRequest, ::testing::ValuesIn(kLoggedRequestRows),
                         [](const auto& info) { return std::string(info.param.name); });

// Which mode flags are set, as one text: "pay", "revoke", "refund", "add_value", joined.
std::string modes() {
    std::string m;
    for (auto [flag, name] : {std::pair{g_payMode, "pay"}, {g_revokeMode, "revoke"},
                              {g_refundMode, "refund"}, {g_addValueMode, "add_value"}}) {
        if (flag) {
            m += m.empty() ? name : std::string("+") + name;
        }
    }
    return m;
}

class LibraryInterface : public ::testing::Test {
protected:
    void SetUp() override { reset_library_state(); }
    void TearDown() override { reset_library_state(); }
};

struct DispatchRow {
    const char* name;
    const char* json;
    int result;
    const char* modes_after; // the refund mode is set before the call
    const char* service_code_after;
};

// Test names and failure messages show the row by its name.
void PrintTo(const DispatchRow& row, std::ostream* os) { *os << row.name; }

const DispatchRow kDispatchRows[] = {
    {"revoke_returns_0", R"({"operationCode":"01"})", 0, "revoke", "before"},
    {"refund_returns_0", R"({"operationCode":"02"})", 0, "refund", "before"},
    {"add_value_returns_0_and_keeps_service",
     R"({"operationCode":"03","serviceCode":"02"})", 0, "add_value", "02"},
    {"add_value_numeric_service_is_empty", R"({"operationCode":"03","serviceCode":2})", 0,
     "add_value", ""},
    // No payment ran, so neither reply says paid.
    {"pay_not_paid_returns_1", R"({"operationCode":"00","merId":"MER"})", 1, "pay", "before"},
    // Nothing runs: the earlier operation's mode stays.
    {"unknown_code_runs_nothing", R"({"operationCode":"05"})", 1, "refund", "before"},
    {"array_runs_nothing", R"([{"operationCode":"00"}])", 1, "refund", "before"},
};

class RequestDispatch : public LibraryInterface,
                        public ::testing::WithParamInterface<DispatchRow> {};

TEST_P(RequestDispatch, RunsTheEntryOfTheCode) {
    const DispatchRow& row = GetParam();
    g_refundMode = 1;
    g_serviceCode = "before";
    ASSERT_EQ(vemtora_responseJson_callback(json_recorder), 1);
    ASSERT_EQ(vemtora_response_callback(record_recorder), 1);
    EXPECT_EQ(vemtora_request(encoded(row.json)), row.result);
    EXPECT_EQ(modes(), row.modes_after);
    EXPECT_EQ(g_serviceCode, row.service_code_after);
    // This program has no windows: the pay flow's box is only logged, and nothing answers.
    EXPECT_TRUE(g_hostAnswers.empty());
}

INSTANTIATE_TEST_SUITE_P(Codes, RequestDispatch, ::testing::ValuesIn(kDispatchRows),
                         [](const auto& info) { return std::string(info.param.name); });

struct PaidRow {
    const char* name;
    const char* pay_result_code;
    const char* ord_stat;
    int result;
};

void PrintTo(const PaidRow& row, std::ostream* os) { *os << row.name; }

// What an earlier payment left in the pay and query replies: the pay flow clears both
// before its first check, so none of it makes a new request count as paid.
const PaidRow kPaidRows[] = {
    {"paid_at_once", "00", "", 1},
    {"paid_after_waiting", "01", "00", 1},
    {"in_progress", "01", "01", 1},
    {"failed", "99", "99", 1},
    {"no_reply", "", "", 1},
};

class PayRequestResult : public LibraryInterface,
                         public ::testing::WithParamInterface<PaidRow> {};

TEST_P(PayRequestResult, LeftoversOfAnEarlierPaymentNeverCount) {
    g_payResp = PayReply{};
    g_queryResp = QueryReply{};
    g_payResp.pay_result_code = GetParam().pay_result_code;
    g_queryResp.ord_stat = GetParam().ord_stat;
    EXPECT_EQ(vemtora_request(encoded(R"({"operationCode":"00"})")), GetParam().result);
    // Other operations return 0 whatever the replies hold.
    EXPECT_EQ(vemtora_request(encoded(R"({"operationCode":"01"})")), 0);
    g_payResp = PayReply{};
    g_queryResp = QueryReply{};
}

INSTANTIATE_TEST_SUITE_P(Replies, PayRequestResult, ::testing::ValuesIn(kPaidRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LibraryInterface, EachEntrySetsOnlyItsModeAndReturns1) {
    const CString e;
    EXPECT_EQ(vemtora_pay(e, e, e, e, e, e, e, e, e), 1);
    EXPECT_EQ(modes(), "pay");
    EXPECT_EQ(vemtora_revoke(e, e, e, e, e, e, e, e, e), 1);
    EXPECT_EQ(modes(), "revoke");
    EXPECT_EQ(vemtora_refund(e, e, e, e, e, e, e, e, e, e, e, e, e), 1);
    EXPECT_EQ(modes(), "refund");
    EXPECT_EQ(vemtora_add_value("07", e, e, e, e, e, e, e, e, e, e), 1);
    EXPECT_EQ(modes(), "add_value");
    EXPECT_EQ(g_serviceCode, "07");
    // The service code is the add-value entry's alone.
    EXPECT_EQ(vemtora_pay(e, e, e, e, e, e, e, e, e), 1);
    EXPECT_EQ(modes(), "pay");
    EXPECT_EQ(g_serviceCode, "07");
}

TEST_F(LibraryInterface, ModeOutlivesItsEntryForLaterAnswers) {
    ASSERT_EQ(vemtora_responseJson_callback(json_recorder), 1);
    const CString e;
    vemtora_revoke(e, e, e, e, e, e, e, e, e);
    g_hostRevokeResp.resultCode = "R1";
    // A box closed after the entry returned answers for the revoke.
    deliver_box_answers();
    ASSERT_EQ(g_hostAnswers.size(), 1u);
    EXPECT_NE(answer_text(g_hostAnswers[0].json).find("\"R1\""), std::string::npos);
}

int g_firstJsonCalls = 0;
int g_secondJsonCalls = 0;
int first_json(std::string) { return ++g_firstJsonCalls; }
int second_json(std::string) { return ++g_secondJsonCalls; }
int g_firstRecordCalls = 0;
int first_record(CString, CString, CString, CString, CString, CString, CString, CString, CString,
                 CString, CString, CString, CString, CString, CString, CString, CString, CString,
                 CString, CString, CString, CString, CString) {
    return ++g_firstRecordCalls;
}

TEST_F(LibraryInterface, NullRegistrationKeepsTheCallbackAndAnotherReplacesIt) {
    RUN_IN_OWN_FOLDER(); // the pay answer writes temp/payresp.txt
    g_firstJsonCalls = g_secondJsonCalls = g_firstRecordCalls = 0;
    EXPECT_EQ(vemtora_responseJson_callback(nullptr), 0);
    EXPECT_EQ(vemtora_response_callback(nullptr), 0);
    EXPECT_EQ(g_responseJsonCallback, nullptr);
    EXPECT_EQ(g_responseCallback, nullptr);

    EXPECT_EQ(vemtora_responseJson_callback(first_json), 1);
    EXPECT_EQ(vemtora_response_callback(first_record), 1);
    EXPECT_EQ(vemtora_responseJson_callback(nullptr), 0);
    EXPECT_EQ(vemtora_response_callback(nullptr), 0);
    g_payMode = 1;
    deliver_box_answers();
    EXPECT_EQ(g_firstJsonCalls, 1);
    EXPECT_EQ(g_firstRecordCalls, 1);

    EXPECT_EQ(vemtora_responseJson_callback(second_json), 1);
    EXPECT_EQ(vemtora_response_callback(record_recorder), 1);
    deliver_box_answers();
    EXPECT_EQ(g_firstJsonCalls, 1);
    EXPECT_EQ(g_secondJsonCalls, 1);
    EXPECT_EQ(g_firstRecordCalls, 1);
    EXPECT_EQ(g_hostAnswers.size(), 1u);
}

} // namespace
