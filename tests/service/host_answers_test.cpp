/*
 * Checks what the host is told when a flow ends: the Base64 JSON answer, the record of 23 texts
 * and the payment result file. The tests fill global answer records, run a JSON builder or a
 * delivery function, and compare the outcome with fixed rows or texts. Delivered answers come in
 * through the recorder callbacks and collect in g_hostAnswers, while the log and the result file
 * are read back. Records, modes and callbacks are shared globals, so the HostAnswers fixture
 * resets them around a test; callbacks must be registered after that reset and before the
 * delivery.
 */
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <json/value.h>
#include <map>
#include <sys/resource.h>
#include <unistd.h>

#include "gateway/json_text.h"
#include "gateway/logger.h"
#include "gateway/records/host_answers.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "service/answer_delivery.h"
#include "service/host_answer_json.h"
#include "service/library_interface.h"
#include "tests/service/host_recorder.h"
#include "tests/service/program_run.h"

namespace {

using Texts = std::vector<std::string>;
using Members = std::map<std::string, std::string>;

// The members of an answer object; a member that is no string fails the test.
Members answer_members(const std::string& base64) {
    Members members;
    Json::Value answer;
    // getMemberNames() below needs an object, so any other JSON value ends here. ADD_FAILURE does
    // not stop the test; the caller goes on with an empty map.
    if (!json_parse(answer_text(base64), answer) || !answer.isObject()) {
        ADD_FAILURE() << "answer is no JSON object: " << answer_text(base64);
        return members;
    }
    for (const std::string& name : answer.getMemberNames()) {
        // asString() would turn a number such as 50 into "50" and hide a wrong type, so the type
        // is checked first. A member of another type stays in the map with an empty text.
        EXPECT_TRUE(answer[name].isString()) << name;
        members[name] = answer[name].isString() ? answer[name].asString() : "";
    }
    return members;
}

std::string today_log() { return file_text(log_dir() + "/" + log_file_name()); }

// Resets on both sides: before, so that a test starts from empty records, and after, so that modes
// or callbacks do not leak into tests of this program without the fixture.
class HostAnswers : public ::testing::Test {
protected:
    void SetUp() override { reset_library_state(); }
    void TearDown() override { reset_library_state(); }
};

// Fields set to "v1", "v2", ... in record order.
void fill_pay_resp() {
    PayResp& r = g_hostPayResp;
    // Counting starts at 1 because of the pre-increment: resultCode gets "v1", payResultDesc, the
    // ninth, "v9" and invoiceAmt "v23". The list must keep the order in which record_recorder
    // stores its parameters, or the test of the 23 texts fails.
    int i = 0;
    for (CString* f : {&r.resultCode, &r.resultDesc, &r.merId, &r.merDepId, &r.merTermId,
                       &r.merOrdDate, &r.merOrdId, &r.ordStat, &r.payResultDesc, &r.ordDate,
                       &r.ordSeq, &r.chnlDate, &r.chnlSeq, &r.addiInfo, &r.ordAmt, &r.params,
                       &r.payDate, &r.paySeq, &r.mbrHasOpen, &r.addBonus, &r.bonus,
                       &r.invoiceHasOpen, &r.invoiceAmt}) {
        *f = CString("v" + std::to_string(++i));
    }
}

// One case for a JSON builder. fill runs on freshly reset records, so a field it does not set is
// empty when the builder reads it.
struct BuilderRow {
    const char* name;
    std::function<void()> fill;
    void (*builder)(std::string&);
    Members members;   // exactly these, UTF-8
    Texts log_starts;  // log lines that must appear, from the level on
};

// Test names and failure messages show the row by its name.
void PrintTo(const BuilderRow& row, std::ostream* os) { *os << row.name; }

// The rows pin down which fields leave the JSON: an empty field is dropped, but resultCode stays
// even when empty. Chinese texts go into the records as GBK and are expected back as UTF-8.
const BuilderRow kBuilderRows[] = {
    // 14 of the 23 texts; payResultDesc, params, payDate, ... never.
    {"pay_full_record", fill_pay_resp, g_vemtoraPayRespToJson,
     {{"resultCode", "v1"}, {"resultDesc", "v2"}, {"merId", "v3"}, {"merDepId", "v4"},
      {"merTermId", "v5"}, {"merOrdDate", "v6"}, {"merOrdId", "v7"}, {"ordStat", "v8"},
      {"ordDate", "v10"}, {"ordSeq", "v11"}, {"chnlDate", "v12"}, {"chnlSeq", "v13"},
      {"addiInfo", "v14"}, {"ordAmt", "v15"}},
     {"VEMTORA_LOG_INFO PayResp:{", "Debug before exit g_vemtoraPayRespToJson method"}},
    {"pay_only_result_code", [] { g_hostPayResp.resultCode = "0000"; }, g_vemtoraPayRespToJson,
     {{"resultCode", "0000"}}, {}},
    {"pay_all_empty", [] {}, g_vemtoraPayRespToJson, {{"resultCode", ""}}, {}},
    {"pay_preset_failure",
     [] {
         // payResultDesc and invoiceAmt are filled here and still missing from the expected
         // members: being set is not enough for a field to get into the payment JSON.
         g_hostPayResp.resultCode = "9999";
         g_hostPayResp.resultDesc = gbk_text("操作失败");
         g_hostPayResp.payResultDesc = gbk_text("出现异常");
         g_hostPayResp.invoiceAmt = "500";
     },
     g_vemtoraPayRespToJson, {{"resultCode", "9999"}, {"resultDesc", "操作失败"}}, {}},
    {"pay_chinese_remark_as_utf8",
     [] {
         g_hostPayResp.resultCode = "0000";
         g_hostPayResp.addiInfo = gbk_text("备注：阿莫西林");
     },
     g_vemtoraPayRespToJson, {{"resultCode", "0000"}, {"addiInfo", "备注：阿莫西林"}}, {}},
    // Trail byte 0x5C: the escaping backslash must not pair with the character's lead byte.
    {"pay_remark_with_backslash_trail_bytes",
     [] {
         // The remark also holds one real backslash, before its last character. It must come back
         // as exactly one, next to characters whose second GBK byte has the same value.
         g_hostPayResp.resultCode = "0000";
         g_hostPayResp.addiInfo = gbk_text("誠運\\錦");
     },
     g_vemtoraPayRespToJson, {{"resultCode", "0000"}, {"addiInfo", "誠運\\錦"}}, {}},
    {"onsite_full",
     [] {
         g_hostPayOnsiteResp = {"0000", gbk_text("成功"), "01"};
     },
     pay_onsite_resp_to_json,
     {{"resultCode", "0000"}, {"resultDesc", "成功"}, {"ordStat", "01"}},
     {"VEMTORA_LOG_INFO PayOnsiteResp:{", "VEMTORA_LOG_INFO PayOnsiteResp utf8:{"}},
    {"onsite_only_code", [] { g_hostPayOnsiteResp.resultCode = "0001"; }, pay_onsite_resp_to_json,
     {{"resultCode", "0001"}}, {}},
    {"revoke_full",
     [] {
         // Filled by position, so the texts follow the field order of the record: the eighth,
         // "00", is ordStat. A field inserted in the record shifts the ones after it, here and in
         // the refund row.
         g_hostRevokeResp = {"0000", "ok", "MER", "D1", "T1", "20240101", "M1", "00",
                             "20240102", "S1"};
     },
     revoke_resp_to_json,
     {{"resultCode", "0000"}, {"resultDesc", "ok"}, {"merId", "MER"}, {"merDepId", "D1"},
      {"merTermId", "T1"}, {"merOrdDate", "20240101"}, {"merOrdId", "M1"}, {"ordStat", "00"},
      {"ordDate", "20240102"}, {"ordSeq", "S1"}},
     {"VEMTORA_LOG_INFO RevokeResp:{", "VEMTORA_LOG_INFO RevokeResp utf8:{"}},
    // resultDesc is always there for revoke and refund.
    {"revoke_empty_description", [] { g_hostRevokeResp.resultCode = "0000"; },
     revoke_resp_to_json, {{"resultCode", "0000"}, {"resultDesc", ""}}, {}},
    {"refund_full",
     [] {
         g_hostRefundResp = {"0000", "ok", "MER", "D1", "T1", "R1", "20240103", "S2",
                             "20240104", "00", "50"};
     },
     refund_resp_to_json,
     {{"resultCode", "0000"}, {"resultDesc", "ok"}, {"merId", "MER"}, {"merDepId", "D1"},
      {"merTermId", "T1"}, {"refundMerOrdId", "R1"}, {"refundMerOrdDate", "20240103"},
      {"refundOrdSeq", "S2"}, {"refundOrdDate", "20240104"}, {"refundOrdStat", "00"},
      {"refundAmt", "50"}},
     {"VEMTORA_LOG_INFO RefundResp:{", "VEMTORA_LOG_INFO RefundResp utf8:{"}},
    {"refund_description_with_backslash_trail_byte",
     [] {
         g_hostRefundResp.resultCode = "0001";
         g_hostRefundResp.resultDesc = gbk_text("退款失敗：謀");
     },
     refund_resp_to_json, {{"resultCode", "0001"}, {"resultDesc", "退款失敗：謀"}}, {}},
    {"refund_all_empty", [] {}, refund_resp_to_json, {{"resultCode", ""}, {"resultDesc", ""}},
     {}},
    // resultCode from the second field, resultReturnInfo from the first.
    {"add_value_full", [] { g_hostInvoiceApplyResp = {"RI", "0000", gbk_text("开票成功")}; },
     invoice_apply_resp_to_json,
     {{"resultCode", "0000"}, {"resultDesc", "开票成功"}, {"resultReturnInfo", "RI"}},
     {"VEMTORA_LOG_INFO PayResp:{"}},
    {"add_value_only_code", [] { g_hostInvoiceApplyResp.resultCode = "0000"; },
     invoice_apply_resp_to_json, {{"resultCode", "0000"}}, {}},
};

// Takes the parameter through WithParamInterface because HostAnswers already derives from
// ::testing::Test; TestWithParam would bring in a second Test base.
class AnswerBuilder : public HostAnswers, public ::testing::WithParamInterface<BuilderRow> {};

// Compares whole maps, so a surplus member fails the test just as a missing one does. The log is
// read only after the builder has run, and a row without log_starts makes no demand on it.
TEST_P(AnswerBuilder, CarriesExactlyTheMembersOfItsRecord) {
    RUN_IN_OWN_FOLDER();
    const BuilderRow& row = GetParam();
    row.fill();
    std::string out;
    row.builder(out);
    EXPECT_EQ(out.find_first_of("\r\n"), std::string::npos) << "Base64 without line breaks";
    EXPECT_EQ(answer_members(out), row.members);
    const std::string log = today_log();
    for (const std::string& start : row.log_starts) {
        // The ":  " ends the time stamp part of a log line, so the text must stand at the start of
        // a message and not somewhere inside it.
        EXPECT_NE(log.find(":  " + start), std::string::npos) << start << "\n" << log;
    }
}

// The row name becomes part of the test name, so it must be unique within the table and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Records, AnswerBuilder, ::testing::ValuesIn(kBuilderRows),
                         [](const auto& info) { return std::string(info.param.name); });

// The fields are set in another order than they are expected, which shows that the output is
// sorted by name. Indentation, the blanks around the colon and the final line feed are compared
// too.
TEST_F(HostAnswers, StyledTextHasMembersInNameOrder) {
    g_hostRevokeResp.resultCode = "0000";
    g_hostRevokeResp.ordSeq = "S1";
    g_hostRevokeResp.merId = "MER";
    std::string out;
    revoke_resp_to_json(out);
    EXPECT_EQ(answer_text(out), "{\n   \"merId\" : \"MER\",\n   \"ordSeq\" : \"S1\",\n"
                                "   \"resultCode\" : \"0000\",\n   \"resultDesc\" : \"\"\n}\n");
}

// The same JSON is expected in two forms: UTF-8 with LF in the answer, GBK with CR LF in the file.
// params is set but appears in neither.
TEST_F(HostAnswers, PaymentResultFileHoldsTheStyledJsonInGbkWithCrLf) {
    RUN_IN_OWN_FOLDER();
    g_hostPayResp.resultCode = "0000";
    g_hostPayResp.merOrdId = "M1";
    g_hostPayResp.addiInfo = gbk_text("备注");
    g_hostPayResp.params = "{\"x\":1}";
    std::string out;
    g_vemtoraPayRespToJson(out);
    const std::string styled = "{\n   \"addiInfo\" : \"备注\",\n   \"merOrdId\" : \"M1\",\n"
                               "   \"resultCode\" : \"0000\"\n}\n";
    EXPECT_EQ(answer_text(out), styled);
    EXPECT_EQ(payment_result_file_path(), exe_dir() + "/temp/payresp.txt");
    EXPECT_EQ(file_text(payment_result_file_path()),
              "{\r\n   \"addiInfo\" : \"" + gbk_text("备注") +
                  "\",\r\n   \"merOrdId\" : \"M1\",\r\n   \"resultCode\" : \"0000\"\r\n}\r\n");
}

TEST_F(HostAnswers, PaymentResultFileIsReplacedWhole) {
    RUN_IN_OWN_FOLDER();
    std::string out;
    g_hostPayResp.resultCode = "0000";
    // The first id is longer than the second on purpose: writing over the old file without cutting
    // it would leave the tail of the first answer behind.
    g_hostPayResp.merOrdId = "FIRST-ORDER-WITH-A-LONGER-ID";
    g_vemtoraPayRespToJson(out);
    g_hostPayResp.merOrdId = "M2";
    out.clear();
    g_vemtoraPayRespToJson(out);
    EXPECT_EQ(file_text(payment_result_file_path()),
              "{\r\n   \"merOrdId\" : \"M2\",\r\n   \"resultCode\" : \"0000\"\r\n}\r\n");
    Texts files, folders;
    ASSERT_TRUE(platform::list_dir(exe_dir() + "/temp", files, folders));
    EXPECT_EQ(files, Texts{"payresp.txt"}) << "no temporary file is left behind";
}

TEST_F(HostAnswers, UnusableTempFolderLosesOnlyTheFile) {
    RUN_IN_OWN_FOLDER();
    // A plain file takes the name of the folder, so payresp.txt cannot be created below it. The
    // host must still get its JSON answer, and the file in the way must keep its content.
    ASSERT_TRUE(platform::write_file_atomic(exe_dir() + "/temp", "a file, not a folder"));
    ASSERT_EQ(vemtora_responseJson_callback(json_recorder), 1);
    g_hostPayResp.resultCode = "0000";
    deliver_channel_dialog_answers(false);
    ASSERT_EQ(g_hostAnswers.size(), 1u);
    EXPECT_EQ(answer_members(g_hostAnswers[0].json), (Members{{"resultCode", "0000"}}));
    EXPECT_EQ(file_text(exe_dir() + "/temp"), "a file, not a folder");
}

// Holds every free descriptor, so no file can be created until it goes.
class NoFreeDescriptors {
public:
    // Opens /dev/null until open() fails, which happens once the soft limit on descriptors is
    // reached.
    NoFreeDescriptors() {
        getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit low = saved_;
        // The lower limit keeps the loop short, at most 256 descriptors. The minimum matters where
        // the limit is already smaller, since it must not be raised here.
        low.rlim_cur = std::min<rlim_t>(saved_.rlim_cur, 256);
        setrlimit(RLIMIT_NOFILE, &low);
        for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) {
            held_.push_back(fd);
        }
    }
    // Closes the held descriptors and puts the old limit back. Only the soft limit was lowered, so
    // raising it again needs no privilege.
    ~NoFreeDescriptors() {
        for (int fd : held_) {
            close(fd);
        }
        setrlimit(RLIMIT_NOFILE, &saved_);
    }

private:
    rlimit saved_{};
    std::vector<int> held_;
};

TEST_F(HostAnswers, FailedWriteLeavesNoEarlierPaymentsFile) {
    RUN_IN_OWN_FOLDER();
    std::string out;
    g_hostPayResp.resultCode = "0000";
    g_hostPayResp.ordSeq = "01-EARLIER";
    g_vemtoraPayRespToJson(out);
    // Without this check the test would also pass if the first call had written no file at all.
    ASSERT_TRUE(platform::file_exists(payment_result_file_path()));
    g_hostPayResp.ordSeq = "02-LATER";
    {
        // The object lives only for the second build; the end of the block frees the descriptors
        // before the result is checked.
        NoFreeDescriptors full;
        out.clear();
        g_vemtoraPayRespToJson(out);
    }
    // The assistant would read the earlier payment's method from a stale file.
    EXPECT_FALSE(platform::file_exists(payment_result_file_path()));
}

// Record texts: resultCode and payResultDesc (UTF-8); JSON: its resultCode, or "" for the
// empty text.
Texts received() {
    Texts events;
    for (const HostAnswer& a : g_hostAnswers) {
        // Index 8 is payResultDesc, the ninth text, which arrives as GBK. Events keep the order of
        // arrival, so a payment sent both ways gives "R:P:paid" and then "J:P".
        if (a.is_record) {
            // An empty text is sorted out before decoding, because answer_members would report it
            // as a failure for not being a JSON object.
            events.push_back("R:" + a.record[0] + ":" + gbk_to_utf8(a.record[8]));
        } else if (a.json.empty()) {
            events.push_back("J:");
        } else {
            events.push_back("J:" + answer_members(a.json)["resultCode"]);
        }
    }
    return events;
}

// One case for a delivery function. mode points to the global flag that the test sets to 1, and
// received lists the expected events in the form that received() returns.
struct DeliveryRow {
    const char* name;
    int* mode; // null: no mode set
    bool record_callback;
    bool json_callback;
    void (*send)();
    Texts received;
    bool result_file;
};

// Test names and failure messages show the row by its name.
void PrintTo(const DeliveryRow& row, std::ostream* os) { *os << row.name; }

// Wrappers without arguments that fit the send pointer. The flag of the dialog pair chooses the
// answer: false sends the payment record and its JSON, true only the onsite JSON.
void box() { deliver_box_answers(); }
void dialog() { deliver_channel_dialog_answers(false); }
void dialog_after_onsite() { deliver_channel_dialog_answers(true); }

// The letter after "J:" or "R:" is the resultCode that the test gave to one record, so it tells
// which record was sent. In "box_pay_both" the box has replaced "paid" by its own text before the
// record goes out. A result file is expected only where the payment JSON is built, so a record
// callback alone leaves none.
const DeliveryRow kDeliveryRows[] = {
    // Boxes answer for the running mode; in pay mode the record is marked first.
    {"box_pay_both", &g_payMode, true, true, box, {"R:P:出现异常", "J:P"}, true},
    {"box_pay_record_only", &g_payMode, true, false, box, {"R:P:出现异常"}, false},
    {"box_pay_json_only", &g_payMode, false, true, box, {"J:P"}, true},
    {"box_pay_no_callbacks", &g_payMode, false, false, box, {}, false},
    {"box_revoke", &g_revokeMode, true, true, box, {"J:V"}, false},
    {"box_refund_sends_empty_text", &g_refundMode, true, true, box, {"J:"}, false},
    {"box_add_value_sends_empty_text", &g_addValueMode, true, true, box, {"J:"}, false},
    {"box_no_mode_sends_empty_text", nullptr, true, true, box, {"J:"}, false},
    // The cashier dialog does not look at the mode.
    {"dialog_both", &g_payMode, true, true, dialog, {"R:P:paid", "J:P"}, true},
    {"dialog_record_only", &g_payMode, true, false, dialog, {"R:P:paid"}, false},
    {"dialog_in_revoke_mode", &g_revokeMode, true, true, dialog, {"R:P:paid", "J:P"}, true},
    {"dialog_after_onsite_key", &g_payMode, true, true, dialog_after_onsite, {"J:O"}, false},
    {"dialog_after_onsite_key_record_only", &g_payMode, true, false, dialog_after_onsite, {},
     false},
    // The flows' ends: their JSON answer only.
    {"revoke_end", &g_revokeMode, true, true, deliver_revoke_answer, {"J:V"}, false},
    {"refund_end", &g_refundMode, true, true, deliver_refund_answer, {"J:F"}, false},
    {"add_value_end", &g_addValueMode, true, true, deliver_add_value_answer, {"J:I"}, false},
    {"revoke_end_record_only", &g_revokeMode, true, false, deliver_revoke_answer, {}, false},
};

class AnswerDelivery : public HostAnswers, public ::testing::WithParamInterface<DeliveryRow> {};

// Fills the five records with different codes whatever the mode, so an answer taken from the wrong
// record shows up as a wrong letter. Callbacks the row does not ask for stay null from the reset.
TEST_P(AnswerDelivery, SendsTheAnswersOfItsSenderInOrder) {
    RUN_IN_OWN_FOLDER();
    const DeliveryRow& row = GetParam();
    g_hostPayResp.resultCode = "P";
    g_hostPayResp.payResultDesc = "paid";
    g_hostPayOnsiteResp.resultCode = "O";
    g_hostRevokeResp.resultCode = "V";
    g_hostRefundResp.resultCode = "F";
    g_hostInvoiceApplyResp.resultCode = "I";
    if (row.mode) {
        *row.mode = 1;
    }
    if (row.record_callback) {
        vemtora_response_callback(record_recorder);
    }
    if (row.json_callback) {
        vemtora_responseJson_callback(json_recorder);
    }
    row.send();
    EXPECT_EQ(received(), row.received);
    EXPECT_EQ(platform::file_exists(payment_result_file_path()), row.result_file);
    // Nothing is built or logged for a JSON callback that is not there.
    if (!row.json_callback) {
        // The builders' log headings, such as "PayResp:{" and "RevokeResp:{", share the ending
        // "Resp:", so one search covers them.
        EXPECT_EQ(today_log().find("Resp:"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Senders, AnswerDelivery, ::testing::ValuesIn(kDeliveryRows),
                         [](const auto& info) { return std::string(info.param.name); });

// Covers the fields that the JSON leaves out, such as params and invoiceAmt. With no JSON callback
// registered, exactly one answer must arrive.
TEST_F(HostAnswers, RecordCallbackGetsAll23TextsInRecordOrder) {
    RUN_IN_OWN_FOLDER();
    fill_pay_resp();
    vemtora_response_callback(record_recorder);
    deliver_channel_dialog_answers(false);
    ASSERT_EQ(g_hostAnswers.size(), 1u);
    Texts expected;
    for (int i = 1; i <= 23; ++i) {
        expected.push_back("v" + std::to_string(i));
    }
    EXPECT_EQ(g_hostAnswers[0].record, expected);
}

} // namespace
