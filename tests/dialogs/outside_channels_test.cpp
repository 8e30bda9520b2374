// The gateway keys that pay through an outside party's library, from the main cashier
// dialog's key to the owner's end: the Ping An gateways "0033"/"0034" through MapService and
// the insurance card "0056" through InsuranceTrans, each library a real shared object in the
// program folder, the server the test gateway server. What the library received, what the
// server heard in the notify, the boxes and the log.

#include <filesystem>
#include <unistd.h>

#include <json/json.h>

#include "dialogs/dialogs.h"
#include "service/service.h"
#include "tests/dialogs/cashier_support.h"
#include "tests/fakes/outside_libraries/outside_libraries.h"
#include "tests/service/host_recorder.h"
#include "tests/service/program_run.h"

namespace fs = std::filesystem;
using cashier_test::click_key_on_open;
using cashier_test::expect_failure;
using cashier_test::expect_message;
using cashier_test::run_channel;
using cashier_test::use_key_gateway;
using fakeoutside::OutsideLibraries;
using ui_rig::Dialog;
using ui_rig::gbk;
using ui_rig::Script;

namespace {

constexpr std::size_t kRequestSize = 5389;
constexpr std::size_t kAnswerSize = 5655;

Json::Value parse(const std::string& text) {
    Json::Value value;
    Json::Reader().parse(text, value);
    return value;
}

// The members of the pay reply the server sent last.
Json::Value last_pay_reply(fakegw::FakeGateway& server) {
    return parse(server.last_request("/pay").reply_body);
}

// The request record as the library must receive it, from the field table of the library's
// layout: each string member at its offset, cut to its room, everything else zero.
std::string expected_request_image(const std::string& params_text) {
    struct Field {
        const char* member;
        std::size_t offset;
        std::size_t room;
    };
    static const Field kFields[] = {
        {"CashRegNo", 2, 6},    {"CasherNo", 8, 6},       {"StoreNo", 14, 20},
        {"CashTraceNo", 34, 8}, {"TransType", 42, 2},     {"TransAmount", 44, 24},
        {"BusinessDay", 68, 322}, {"Account_sum", 390, 999}, {"Account_list", 1389, 4000},
    };
    std::string image(kRequestSize, '\0');
    Json::Value params;
    if (!Json::Reader().parse(params_text, params) || !params.isObject()) {
        return image;
    }
    for (const Field& f : kFields) {
        if (params[f.member].isString()) {
            std::string value = params[f.member].asString();
            image.replace(f.offset, std::min(value.size(), f.room), value, 0, f.room);
        }
    }
    return image;
}

// An answer record with texts at the offsets the channel reads.
std::string answer_record(std::initializer_list<std::pair<std::size_t, std::string>> texts) {
    std::string record(kAnswerSize, '\0');
    for (const auto& [offset, text] : texts) {
        record.replace(offset, text.size(), text);
    }
    return record;
}

std::string standard_answer() {
    return answer_record({{0, "00"},
                          {2, "APPROVED"},
                          {66, "ADD-ONE"},
                          {81, "ADD-TWO"},
                          {89, "6222000011112222"},
                          {123, "20261226153000"},
                          {137, "SEQ-A"},
                          {357, "SEQ-B"},
                          {369, "SEQ-C"}});
}

bool logged_unreported_payment() {
    for (const std::string& line : cashier_test::log_lines(kLogError)) {
        if (line.find("ORD0001") != std::string::npos && line.find("paid") != std::string::npos) {
            return true;
        }
    }
    return false;
}

// A MapService library stays loaded once loaded, and a later load of the same path finds it
// in memory: the cases that remove or replace one therefore run in a process of their own
// (RUN_IN_OWN_FOLDER), where no earlier case has loaded it, and leave nothing odd loaded in
// this one.
class OutsideChannelsTest : public cashier_test::CashierTest {
protected:
    void SetUp() override {
        CashierTest::SetUp();
        for (const char* gate_id : {"0033", "0034", "0056"}) {
            libraries_.install(gate_id);
        }
        libraries_.script("0033", "answer", standard_answer());
        libraries_.script("0034", "answer", standard_answer());
    }

    // The main dialog with the key of gate_id, run under the test's script; its end code.
    int pay_by_key(const std::string& gate_id) {
        use_key_gateway(gate_id);
        return run_channel();
    }

    OutsideLibraries libraries_{exe_dir()};
};

// The one box the cashier sees, closed: the failure box with its reason, or the message box
// with title over text.
void expect_box(Script& script, const char* name, bool failure_box, const char* title,
                const char* text) {
    script.on(failure_box ? CDlgFailure::kTemplateId : CDlgGeneralFailure::kTemplateId,
              [=](Dialog& box) {
                  box.screenshot(name);
                  if (failure_box) {
                      expect_failure(box, text);
                  } else {
                      expect_message(box, title, text);
                  }
                  box.click(IDOK);
              });
}

void confirm_pay_done(Script& script) {
    script.on(CDlgPayDone::kTemplateId, [](Dialog& d) {
        d.screenshot("paid through an outside library");
        d.click(IDOK);
    });
}

// ---- MapService: the request record ------------------------------------------------------

struct RequestCase {
    const char* name;
    const char* gate_id;
    Json::Value params; // null: the server's own params
    const char* params_text;
};

void PrintTo(const RequestCase& row, std::ostream* out) {
    *out << row.name;
}

Json::Value params_with(std::initializer_list<std::pair<const char*, Json::Value>> members) {
    Json::Value params(Json::objectValue);
    for (const auto& [name, value] : members) {
        params[name] = value;
    }
    return params;
}

class MapServiceRequestTest : public OutsideChannelsTest,
                              public ::testing::WithParamInterface<RequestCase> {};

TEST_P(MapServiceRequestTest, TheLibraryGetsTheRecordByteForByte) {
    const RequestCase& row = GetParam();
    if (row.params_text != nullptr) {
        server().push_reply("/pay", fakegw::Reply().set("params", row.params_text));
    } else if (!row.params.isNull()) {
        server().push_reply("/pay", fakegw::Reply().set_json_text("params", row.params));
    }
    Script script;
    click_key_on_open(script, row.gate_id);
    confirm_pay_done(script);
    EXPECT_EQ(pay_by_key(row.gate_id), kChannelDone);

    const std::string other = std::string(row.gate_id) == "0033" ? "0034" : "0033";
    EXPECT_EQ(libraries_.calls(row.gate_id), 1);
    EXPECT_EQ(libraries_.calls(other), 0);
    const std::string params = last_pay_reply(server())["params"].asString();
    const std::string received = libraries_.received(row.gate_id, "request");
    ASSERT_EQ(received.size(), kRequestSize);
    const std::string expected = expected_request_image(params);
    EXPECT_EQ(received, expected);
    if (row.params_text != nullptr) {
        EXPECT_EQ(received, std::string(kRequestSize, '\0')); // all zero, called all the same
    }
    ASSERT_EQ(server().requests("/pay").size(), 1u);
    EXPECT_EQ(server().last_request("/pay").member("accId"), "default");
    EXPECT_EQ(server().last_request("/pay").member("gateId"), row.gate_id);
}

INSTANTIATE_TEST_SUITE_P(
    Records, MapServiceRequestTest,
    ::testing::Values(
        // the server's params, through the prepay library and through the standard one
        RequestCase{"prepay_library", "0033", Json::Value(), nullptr},
        RequestCase{"standard_library", "0034", Json::Value(), nullptr},
        // a value of exactly its room runs into the next field; longer ones are cut
        RequestCase{"cut_at_its_room", "0034",
                    params_with({{"CashRegNo", "1234567"},
                                 {"CasherNo", "654321"},
                                 {"StoreNo", std::string(20, 'S')},
                                 {"Account_sum", std::string(1200, '9')},
                                 {"Account_list", std::string(4100, 'L')}}),
                    nullptr},
        // no StoreNo, a TransAmount that is a number, a member spelt in other capitals
        RequestCase{"missing_member_zero", "0033",
                    params_with({{"CashRegNo", "000007"},
                                 {"TransAmount", 1250},
                                 {"transtype", "00"},
                                 {"BusinessDay", "20261226"}}),
                    nullptr},
        RequestCase{"params_that_do_not_parse", "0034", Json::Value(), "{\"CashRegNo\": "}),
    [](const ::testing::TestParamInfo<RequestCase>& info) {
        return std::string(info.param.name);
    });

// ---- MapService: the answer and the notify -----------------------------------------------

// Both Ping An gateways tell the server "0033"; the nine fields come from the answer record
// and the pay reply.
TEST_F(OutsideChannelsTest, TheNotifyCarriesTheAnswersNineFieldsForBothGateways) {
    for (const char* gate_id : {"0034", "0033"}) {
        SCOPED_TRACE(gate_id);
        server().clear_requests();
        Script script;
        click_key_on_open(script, gate_id);
        confirm_pay_done(script);
        EXPECT_EQ(pay_by_key(gate_id), kChannelDone);
        ASSERT_EQ(server().requests("/trans_notify").size(), 1u);
        const Json::Value pay = last_pay_reply(server());
        const fakegw::RecordedRequest notify = server().last_request("/trans_notify");
        EXPECT_TRUE(notify.verified) << notify.verify_error;
        EXPECT_EQ(notify.member("payDate"), pay["payDate"].asString());
        EXPECT_EQ(notify.member("paySeq"), pay["paySeq"].asString());
        EXPECT_EQ(notify.member("chnlDate"), "20261226");
        EXPECT_EQ(notify.member("chnlSeq"), "SEQ-A|SEQ-B|SEQ-C");
        EXPECT_EQ(notify.member("chnlRespCode"), "00");
        EXPECT_EQ(notify.member("chnlRespMsg"), "APPROVED");
        EXPECT_EQ(notify.member("addiInfo"), "ADD-ONE|ADD-TWO");
        EXPECT_EQ(notify.member("payAccount"), "6222000011112222");
        EXPECT_EQ(notify.member("gateId"), "0033");
        ASSERT_EQ(server().requests("/trans_query").size(), 1u);
        EXPECT_EQ(server().last_request("/trans_query").member("merOrdId"), "ORD0001");
    }
    EXPECT_FALSE(logged_unreported_payment());
}

// An answer whose texts fill the record to its last byte (and a library that writes past
// it): every text ends at the record's end; a short date is taken whole.
TEST_F(OutsideChannelsTest, TextsThatFillTheAnswerRecordEndAtItsEnd) {
    std::string record(kAnswerSize, 'x');
    record.replace(0, 2, "00");
    record.replace(123, 14, std::string("2026\0", 5) + std::string(9, 'd'));
    libraries_.script("0034", "answer", record + "PAST-THE-RECORD!");
    Script script;
    click_key_on_open(script, "0034");
    confirm_pay_done(script);
    EXPECT_EQ(pay_by_key("0034"), kChannelDone);
    const fakegw::RecordedRequest notify = server().last_request("/trans_notify");
    EXPECT_EQ(notify.member("chnlDate"), "2026");
    EXPECT_EQ(notify.member("chnlSeq"),
              record.substr(137) + "|" + record.substr(357) + "|" + record.substr(369));
    EXPECT_EQ(notify.member("chnlRespMsg"), record.substr(2, 125)); // up to the zero at 127
    EXPECT_EQ(notify.member("payAccount"), record.substr(89, 38));
    EXPECT_EQ(notify.member("addiInfo"), record.substr(66, 61) + "|" + record.substr(81, 46));
}

// What ends the Ping An channel early, and what the cashier sees. The owner always ends
// with 1; a notify or query failure after the library paid is logged with the order id.
struct MapFailureCase {
    const char* name;
    const char* path; // where the scripted reply goes; null: none
    fakegw::Reply reply;
    const char* library_answer; // null: the standard success
    const char* library_result;
    bool remove_library;
    bool failure_box; // else a message box
    const char* title;
    const char* text;
    int library_calls;
    std::size_t notifies;
    bool logged;
};

void PrintTo(const MapFailureCase& row, std::ostream* out) {
    *out << row.name;
}

class MapServiceFailureTest : public OutsideChannelsTest,
                              public ::testing::WithParamInterface<MapFailureCase> {};

TEST_P(MapServiceFailureTest, ShowsTheBoxAndEndsTheOwner) {
    const MapFailureCase& row = GetParam();
    if (row.remove_library) {
        RUN_IN_OWN_FOLDER();
    }
    if (row.path != nullptr) {
        server().push_reply(row.path, row.reply);
    }
    if (row.library_answer != nullptr) {
        libraries_.script("0034", "answer", row.library_answer);
    }
    if (row.library_result != nullptr) {
        libraries_.script("0034", "result", row.library_result);
    }
    if (row.remove_library) {
        libraries_.remove("0034");
    }
    Script script;
    click_key_on_open(script, "0034");
    expect_box(script, row.name, row.failure_box, row.title, row.text);
    EXPECT_EQ(pay_by_key("0034"), kChannelDone);
    EXPECT_EQ(libraries_.calls("0034"), row.library_calls);
    EXPECT_EQ(server().requests("/trans_notify").size(), row.notifies);
    EXPECT_EQ(logged_unreported_payment(), row.logged);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, MapServiceFailureTest,
    ::testing::Values(
        MapFailureCase{"pay_refused", "/pay", fakegw::Reply::result("3001", "商户未开通"),
                       nullptr, nullptr, false, true, "", "商户未开通", 0, 0, false},
        MapFailureCase{"answer_01", nullptr, fakegw::Reply(), "01DECLINED", nullptr, false,
                       false, "平安付支付失败", "请重新发起!", 1, 0, false},
        MapFailureCase{"call_failed", nullptr, fakegw::Reply(), nullptr, "-3", false, false,
                       "平安付支付失败", "请重新发起!", 1, 0, false},
        MapFailureCase{"library_missing", nullptr, fakegw::Reply(), nullptr, nullptr, true,
                       false, "平安付支付失败", "请重新发起!", 0, 0, false},
        MapFailureCase{"notify_refused", "/trans_notify",
                       fakegw::Reply::result("5001", "通知已拒绝"), nullptr, nullptr, false,
                       false, "通知失败", "通知已拒绝", 1, 1, true},
        MapFailureCase{"notify_unreadable", "/trans_notify", fakegw::Reply::raw("<html>"),
                       nullptr, nullptr, false, false, "通知失败",
                       "请求服务器错误，请联系管理员", 1, 1, true},
        MapFailureCase{"query_refused", "/trans_query",
                       fakegw::Reply::result("3009", "订单不存在"), nullptr, nullptr, false,
                       false, "查询失败", "订单不存在", 1, 1, true},
        MapFailureCase{"query_not_paid", "/trans_query",
                       fakegw::Reply().set("ordStat", "01").set("resultDesc", "支付中"),
                       nullptr, nullptr, false, true, "", "支付中", 1, 1, false}),
    [](const ::testing::TestParamInfo<MapFailureCase>& info) {
        return std::string(info.param.name);
    });

// ---- InsuranceTrans ------------------------------------------------------------------------

const std::string kAccount = "6222020200112233445"; // 19 characters at 2-20

// strout: "00", the account, one unused character, two parts of 6, 12 unused, the third part
// of 12, then more unused text.
std::string full_strout() {
    return "00" + kAccount + "|" + "SEQ111" + "SEQ222" + std::string(12, '.') + "SEQ333333333" +
           "tail";
}

struct InsuranceCase {
    const char* name;
    std::string strout;
    std::string expected_account;
    std::string expected_seq;
};

void PrintTo(const InsuranceCase& row, std::ostream* out) {
    *out << row.name;
}

class InsurancePaidTest : public OutsideChannelsTest,
                          public ::testing::WithParamInterface<InsuranceCase> {};

TEST_P(InsurancePaidTest, NotifiesWhatTheLibraryAnswered) {
    const InsuranceCase& row = GetParam();
    g_payOrder.addiInfo = "till-remark";
    const std::string& strout = row.strout;
    libraries_.script("0056", "strout", strout);
    libraries_.script("0056", "resp_add_info", "{\"card\":\"PK-1\"}");
    Script script;
    click_key_on_open(script, "0056");
    confirm_pay_done(script);
    EXPECT_EQ(pay_by_key("0056"), kChannelDone);

    EXPECT_EQ(server().last_request("/pay").member("accId"), "frclcmf4057");
    EXPECT_EQ(libraries_.calls("0056"), 1);
    EXPECT_EQ(libraries_.received("0056", "strin"), "PK|ORD0001|1250");
    EXPECT_EQ(libraries_.received("0056", "add_info"), "till-remark");
    ASSERT_EQ(server().requests("/trans_notify").size(), 1u);
    const Json::Value pay = last_pay_reply(server());
    const fakegw::RecordedRequest notify = server().last_request("/trans_notify");
    EXPECT_EQ(notify.member("payDate"), pay["payDate"].asString());
    EXPECT_EQ(notify.member("paySeq"), pay["paySeq"].asString());
    EXPECT_EQ(notify.member("chnlDate"), pay["ordDate"].asString());
    EXPECT_EQ(notify.member("chnlSeq"), row.expected_seq);
    EXPECT_EQ(notify.member("chnlRespCode"), "00");
    EXPECT_EQ(notify.member("chnlRespMsg"), "支付成功"); // UTF-8 on the wire
    EXPECT_EQ(notify.member("addiInfo"),
              "{\"strout\":" + strout + ",\"resp_add_info:\"{\"card\":\"PK-1\"}}");
    EXPECT_EQ(notify.member("payAccount"), row.expected_account);
    EXPECT_EQ(notify.parsed && !row.expected_account.empty(),
              notify.members.count("payAccount") == 1);
    EXPECT_EQ(notify.member("gateId"), "0056");
    EXPECT_FALSE(logged_unreported_payment());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, InsurancePaidTest,
    ::testing::Values(InsuranceCase{"full_answer", full_strout(), kAccount,
                                    "SEQ111SEQ222SEQ333333333"},
                      // "00" alone pays: no account, no sequence
                      InsuranceCase{"00_alone", "00", "", ""},
                      // the sequence's third part cut at the end of the text
                      InsuranceCase{"short_answer", "00ACCOUNT-SHORT-19CH|-SEQ111SEQ22",
                                    "ACCOUNT-SHORT-19CH|", "SEQ111SEQ22"}),
    [](const ::testing::TestParamInfo<InsuranceCase>& info) {
        return std::string(info.param.name);
    });

// Answers that fill both buffers to their last byte, and a library that writes past them:
// the texts end at the buffers' ends.
TEST_F(OutsideChannelsTest, TextsThatFillTheInsuranceBuffersEndAtTheirEnds) {
    const std::string strout = "00" + kAccount + std::string(1024 - 21, 's');
    const std::string resp = std::string(4096, 'r');
    libraries_.script("0056", "strout", strout + "PAST-THE-BUFFER!");
    libraries_.script("0056", "resp_add_info", resp + "PAST-THE-BUFFER!");
    Script script;
    click_key_on_open(script, "0056");
    confirm_pay_done(script);
    EXPECT_EQ(pay_by_key("0056"), kChannelDone);
    const fakegw::RecordedRequest notify = server().last_request("/trans_notify");
    EXPECT_EQ(notify.member("addiInfo"), "{\"strout\":" + strout + ",\"resp_add_info:\"" + resp + "}");
    EXPECT_EQ(notify.member("payAccount"), kAccount);
    EXPECT_EQ(notify.member("chnlSeq"), std::string(24, 's'));
}

// A params text that does not parse: the library is called with two empty texts.
TEST_F(OutsideChannelsTest, InsuranceParamsThatDoNotParseGiveEmptyTexts) {
    server().push_reply("/pay", fakegw::Reply().set("params", "strin=PK"));
    libraries_.script("0056", "strout", "00");
    Script script;
    click_key_on_open(script, "0056");
    confirm_pay_done(script);
    EXPECT_EQ(pay_by_key("0056"), kChannelDone);
    EXPECT_EQ(libraries_.calls("0056"), 1);
    EXPECT_EQ(libraries_.received("0056", "strin"), "");
    EXPECT_EQ(libraries_.received("0056", "add_info"), "");
}

struct InsuranceFailureCase {
    const char* name;
    const char* path;
    fakegw::Reply reply;
    const char* strout; // UTF-8, written in the local code page; null: no script
    bool remove_library;
    bool failure_box;
    const char* title;
    const char* text;
    int library_calls;
    bool logged;
};

void PrintTo(const InsuranceFailureCase& row, std::ostream* out) {
    *out << row.name;
}

class InsuranceFailureTest : public OutsideChannelsTest,
                             public ::testing::WithParamInterface<InsuranceFailureCase> {};

TEST_P(InsuranceFailureTest, ShowsTheBoxAndEndsTheOwner) {
    const InsuranceFailureCase& row = GetParam();
    if (row.path != nullptr) {
        server().push_reply(row.path, row.reply);
    }
    if (row.strout != nullptr) {
        libraries_.script("0056", "strout", gbk_text(row.strout));
    }
    if (row.remove_library) {
        libraries_.remove("0056");
    }
    Script script;
    click_key_on_open(script, "0056");
    expect_box(script, row.name, row.failure_box, row.title, row.text);
    EXPECT_EQ(pay_by_key("0056"), kChannelDone);
    EXPECT_EQ(libraries_.calls("0056"), row.library_calls);
    EXPECT_EQ(logged_unreported_payment(), row.logged);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, InsuranceFailureTest,
    ::testing::Values(
        InsuranceFailureCase{"failure_text", nullptr, fakegw::Reply(), "05卡内余额不足", false,
                             false, "普康卡支付失败", "卡内余额不足", 1, false},
        InsuranceFailureCase{"nothing_written", nullptr, fakegw::Reply(), nullptr, false, false,
                             "普康卡支付失败", "", 1, false},
        InsuranceFailureCase{"library_missing", nullptr, fakegw::Reply(), "00", true, false,
                             "普康卡支付失败", "", 0, false},
        InsuranceFailureCase{"notify_refused", "/trans_notify",
                             fakegw::Reply::result("5001", "通知已拒绝"), "00", false, false,
                             "通知失败", "通知已拒绝", 1, true},
        InsuranceFailureCase{"query_refused", "/trans_query",
                             fakegw::Reply::result("3009", "订单不存在"), "00", false, true, "",
                             "订单不存在", 1, true},
        InsuranceFailureCase{"query_failed_state", "/trans_query",
                             fakegw::Reply().set("ordStat", "99").set("resultDesc", "支付失败"),
                             "00", false, true, "", "支付失败", 1, false}),
    [](const ::testing::TestParamInfo<InsuranceFailureCase>& info) {
        return std::string(info.param.name);
    });

// ---- the server's failures in either channel, and the boxes' parents -----------------------

// The Ping An channel shows the server's own texts of a refused notify or query without a
// parent; every other box of both channels goes over the owner.
struct ServerFailureCase {
    const char* name;
    const char* gate_id;
    bool transport_fails; // nothing listens: the pay itself fails
    const char* path;     // where the scripted reply goes
    fakegw::Reply reply;
    bool failure_box;
    const char* title;
    const char* text;
    int library_calls;
    std::size_t notifies;
    std::size_t queries;
    bool parentless;
    bool logged;
};

void PrintTo(const ServerFailureCase& row, std::ostream* out) {
    *out << row.name;
}

class ServerFailureTest : public OutsideChannelsTest,
                          public ::testing::WithParamInterface<ServerFailureCase> {};

TEST_P(ServerFailureTest, ShowsTheBoxOverItsParentAndEndsTheOwner) {
    const ServerFailureCase& row = GetParam();
    libraries_.script("0056", "strout", "00");
    if (row.path != nullptr) {
        server().push_reply(row.path, row.reply);
    }
    wxWindow* owner = nullptr;
    wxWindow* box_parent = reinterpret_cast<wxWindow*>(1);
    Script script;
    script.on(cashier_test::screen_layout().template_id, [&](Dialog& d) {
        owner = d.get().GetWindow();
        if (row.transport_fails) {
            break_transport();
        }
        d.click(cashier_test::screen_layout().first_key_id);
    });
    script.on(row.failure_box ? CDlgFailure::kTemplateId : CDlgGeneralFailure::kTemplateId,
              [&](Dialog& box) {
                  box.screenshot(row.name);
                  box_parent = box.get().given_parent();
                  if (row.failure_box) {
                      expect_failure(box, row.text);
                  } else {
                      expect_message(box, row.title, row.text);
                  }
                  box.click(IDOK);
              });
    EXPECT_EQ(pay_by_key(row.gate_id), kChannelDone);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(box_parent, row.parentless ? nullptr : owner);
    EXPECT_EQ(libraries_.calls(row.gate_id), row.library_calls);
    EXPECT_EQ(server().requests("/trans_notify").size(), row.notifies);
    EXPECT_EQ(server().requests("/trans_query").size(), row.queries);
    EXPECT_EQ(logged_unreported_payment(), row.logged);
    // the box's answer, then the owner's when it goes
    const std::vector<std::string> answers = cashier_test::answer_summary();
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_NE(answers[0].find("出现异常"), std::string::npos) << answers[0];
    EXPECT_EQ(answers[1].substr(0, 4), "json");
    EXPECT_EQ(answers[2].substr(0, 6), "record");
    EXPECT_EQ(answers[3].substr(0, 4), "json");
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, ServerFailureTest,
    ::testing::Values(
        ServerFailureCase{"map_pay_request_failed", "0034", true, nullptr, fakegw::Reply(),
                          false, "交易失败", "请求服务器错误，请联系管理员", 0, 0, 0, false,
                          false},
        ServerFailureCase{"insurance_pay_request_failed", "0056", true, nullptr,
                          fakegw::Reply(), false, "交易失败", "请求服务器错误，请联系管理员", 0,
                          0, 0, false, false},
        ServerFailureCase{"insurance_pay_refused", "0056", false, "/pay",
                          fakegw::Reply::result("3001", "商户未开通"), true, "", "商户未开通", 0,
                          0, 0, false, false},
        ServerFailureCase{"map_notify_no_reply", "0034", false, "/trans_notify",
                          fakegw::Reply().cut_after(0), false, "通知失败",
                          "请求服务器错误，请联系管理员", 1, 1, 0, false, true},
        ServerFailureCase{"insurance_notify_no_reply", "0056", false, "/trans_notify",
                          fakegw::Reply().cut_after(0), false, "通知失败",
                          "请求服务器错误，请联系管理员", 1, 1, 0, false, true},
        ServerFailureCase{"map_notify_refused", "0033", false, "/trans_notify",
                          fakegw::Reply::result("5001", "通知已拒绝"), false, "通知失败",
                          "通知已拒绝", 1, 1, 0, true, true},
        ServerFailureCase{"insurance_notify_refused", "0056", false, "/trans_notify",
                          fakegw::Reply::result("5001", "通知已拒绝"), false, "通知失败",
                          "通知已拒绝", 1, 1, 0, false, true},
        ServerFailureCase{"map_query_no_reply", "0034", false, "/trans_query",
                          fakegw::Reply().cut_after(0), false, "查询失败",
                          "请求服务器错误，请联系管理员", 1, 1, 1, false, true},
        ServerFailureCase{"insurance_query_no_reply", "0056", false, "/trans_query",
                          fakegw::Reply().cut_after(0), false, "查询失败",
                          "请求服务器错误，请联系管理员", 1, 1, 1, false, true},
        ServerFailureCase{"map_query_refused", "0034", false, "/trans_query",
                          fakegw::Reply::result("3009", "订单不存在"), false, "查询失败",
                          "订单不存在", 1, 1, 1, true, true},
        ServerFailureCase{"insurance_query_refused", "0056", false, "/trans_query",
                          fakegw::Reply::result("3009", "订单不存在"), true, "", "订单不存在",
                          1, 1, 1, false, true},
        ServerFailureCase{"map_not_paid", "0034", false, "/trans_query",
                          fakegw::Reply().set("ordStat", "99").set("resultDesc", "支付失败"),
                          true, "", "支付失败", 1, 1, 1, false, false}),
    [](const ::testing::TestParamInfo<ServerFailureCase>& info) {
        return std::string(info.param.name);
    });

// A library that loads but lacks its entry is handled as one that failed: nothing is called,
// nothing is notified.
TEST_F(OutsideChannelsTest, ALibraryWithoutItsEntryCountsAsAFailedCall) {
    RUN_IN_OWN_FOLDER();
    struct Row {
        const char* gate_id;
        const char* title;
        const char* text;
    };
    for (const Row& row : {Row{"0034", "平安付支付失败", "请重新发起!"},
                           Row{"0056", "普康卡支付失败", ""}}) {
        SCOPED_TRACE(row.gate_id);
        server().clear_requests();
        libraries_.install_without_entry(row.gate_id);
        Script script;
        click_key_on_open(script, row.gate_id);
        script.on(CDlgGeneralFailure::kTemplateId, [&row](Dialog& box) {
            expect_message(box, row.title, row.text);
            box.click(IDOK);
        });
        EXPECT_EQ(pay_by_key(row.gate_id), kChannelDone);
        EXPECT_EQ(server().requests("/pay").size(), 1u);
        EXPECT_TRUE(server().requests("/trans_notify").empty());
    }
}

// A pksoftpos.so planted under the folder the process stands in is never loaded: only the
// program folder's counts.
TEST_F(OutsideChannelsTest, TheInsuranceLibraryIsNeverTakenFromTheCurrentFolder) {
    const fs::path planted_root = fs::path(exe_dir()) / "where-the-user-stands";
    fs::create_directories(planted_root);
    OutsideLibraries planted(planted_root.string());
    planted.install("0056");
    planted.script("0056", "strout", "00");
    libraries_.remove("0056");
    const fs::path before = fs::current_path();
    fs::current_path(planted_root);
    Script script;
    click_key_on_open(script, "0056");
    script.on(CDlgGeneralFailure::kTemplateId, [](Dialog& box) {
        expect_message(box, "普康卡支付失败", "");
        box.click(IDOK);
    });
    EXPECT_EQ(pay_by_key("0056"), kChannelDone);
    fs::current_path(before);
    EXPECT_EQ(planted.calls("0056"), 0);
    EXPECT_TRUE(server().requests("/trans_notify").empty());
}

} // namespace
