// The revoke, refund and add-value flows with windows of the test's own (they record what the
// flows ask of them and play the cashier), against the test gateway server: the reused
// sign-in and the run step, the refund's outcomes and the order of its answers, the add-value
// services and their branches, and the presets that keep one operation's answer from the next.

#include <gtest/gtest.h>
#include <json/json.h>

#include "gateway/gateway.h"
#include "service/service.h"
#include "tests/fakes/gateway/fake_gateway.h"
#include "tests/gateway/sign_in/program_folder.h"
#include "tests/service/host_recorder.h"
#include "tests/service/recording_windows.h"

using fakegw::FakeGateway;
using fakegw::Reply;
using test_support::MessageBoxRecorder;
using test_support::ProgramFolder;
using test_support::RecordingWindows;

namespace {

using Texts = std::vector<std::string>;

// A reply the client cannot take: the post fails as when the server does not answer.
Reply no_reply() {
    // The connection is cut before the first byte of the reply, so the client has nothing to
    // parse.
    return Reply().cut_after(0);
}

// Every add-value operation signs in behind the wait first.
Texts after_the_wait(Texts calls) {
    // The list is taken by value, so the row's own expectation stays as written.
    calls.insert(calls.begin(), "wait large");
    return calls;
}

class AfterSaleFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The order matters: the folder is emptied first, then the keys go into it, then the
        // settings that name the key file. The address and the CA file come from the server, which
        // already runs because it is a member built before SetUp.
        ProgramFolder::reset();
        server_.install_client_keys(ProgramFolder::dir(), "M0001", "server_pub.pem");
        ProgramFolder::write("vemtora_config.ini", "mer_id=M0001\npublic_key=server_pub.pem\n");
        ProgramFolder::write("serviceconfig.ini", "product_id=P01\nversion_id=1\ndevice_type=02\n"
                                                  "sign_type=YES\nserver_url=" +
                                                      server_.https_url() +
                                                      "\nca_file=" + server_.ca_file() + "\n");
        reset_library_state();
        // A sign-in left by an earlier test would be reused, and the wait window that these tests
        // expect first would not appear.
        g_loginResp = LoginReply{};
        set_cashier_windows(&windows_);
        vemtora_responseJson_callback(json_recorder);
    }
    // The library is given a pointer to a member of this fixture, so it has to be taken back
    // before the fixture is destroyed.
    void TearDown() override { set_cashier_windows(nullptr); }

    void revoke(const char* mer_id = "M0001") {
        // The call returns 1 even when the revoke fails, as in the test without a reply. The
        // outcome reaches the host only through the JSON callback.
        EXPECT_EQ(1, vemtora_revoke(mer_id, "DEV07", "20261225", "SEQ-1", "1205", "D01", "T01",
                                    "20261225", "ORD-1"));
    }
    void refund() {
        EXPECT_EQ(1, vemtora_refund("M0001", "D01", "T01", "20261225", "ORD-1", "20261225", "SEQ-1",
                                    "1205", "20261226", "RF-1", "[]", "500", "DEV07"));
    }
    void add_value(const char* service, const char* mer_id = "M0001") {
        EXPECT_EQ(1, vemtora_add_value(service, mer_id, "D01", "T01", "20261225", "ORD-1", "P1",
                                       "ACC", "[]", "1205", "remark"));
    }
    // "json <resultCode>" per answer, "json" for an empty one.
    static Texts answers() {
        Texts out;
        for (const HostAnswer& a : g_hostAnswers) {
            Json::Value value;
            // An answer that does not parse is listed like an empty one, so a broken answer cannot
            // pass for one with a code.
            if (a.json.empty() || !Json::Reader().parse(answer_text(a.json), value)) {
                out.push_back("json");
            } else {
                out.push_back("json " + value["resultCode"].asString());
            }
        }
        return out;
    }
    // The last answer's members as name=value (UTF-8).
    static Texts last_members() {
        Texts out;
        Json::Value value;
        if (!g_hostAnswers.empty()) {
            // Without any answer the value stays null, has no members, and the list comes out
            // empty.
            Json::Reader().parse(answer_text(g_hostAnswers.back().json), value);
        }
        // JsonCpp returns the names in sorted order, so the expected lists have to be written
        // alphabetically and not in the order of the answer.
        for (const std::string& name : value.getMemberNames()) {
            out.push_back(name + "=" + value[name].asString());
        }
        return out;
    }
    Texts boxes() const {
        Texts out;
        for (const auto& box : boxes_.boxes()) {
            // Captions and texts are recorded in GBK and converted here, so they can be compared
            // with the UTF-8 literals of this file.
            out.push_back(gbk_to_utf8(box.first) + " / " + gbk_to_utf8(box.second));
        }
        return out;
    }
    void forget(bool sign_in) {
        windows_.calls.clear();
        boxes_.clear();
        g_hostAnswers.clear();
        server_.clear_requests();
        if (sign_in) {
            // Clearing only the expiry is enough to make the sign-in count as no longer valid,
            // while its other fields stay as after a real one.
            g_loginResp.invalid_time.clear(); // the next operation signs in again
        }
    }

    FakeGateway server_;
    MessageBoxRecorder boxes_;
    RecordingWindows windows_;
};

TEST_F(AfterSaleFlowTest, RevokeSignsInThenOnAReusedSignInRunsWithoutAnyWindow) {
    // Three revokes follow: the first has to sign in, the second reuses that sign-in, and the
    // third does so with no callback set.
    revoke();
    EXPECT_EQ(Texts{"wait large"}, windows_.calls);
    EXPECT_EQ(Texts{"json 0000"}, answers());
    EXPECT_EQ("DEV07", server_.last_request("/user_login").plain("deviceId"));

    // The records are cleared but the sign-in is kept, so whatever is recorded from here on
    // belongs to the second revoke alone.
    forget(false);
    server_.push_reply("/trans_revoke", Reply().set("ordStat", "04"));
    revoke();
    // The wait window belongs to signing in, so a reused sign-in leaves the host without any
    // window.
    EXPECT_TRUE(windows_.calls.empty());
    EXPECT_TRUE(server_.requests("/user_login").empty());
    EXPECT_EQ(Texts{"json 0000"}, answers());
    EXPECT_EQ((Texts{"merDepId=D01", "merId=M0001", "merOrdDate=20261225", "merOrdId=ORD-1",
                     "merTermId=T01", "ordDate=20261225", "ordSeq=SEQ-1", "ordStat=04",
                     "resultCode=0000", "resultDesc=成功"}),
              last_members());
    fakegw::RecordedRequest sent = server_.last_request("/trans_revoke");
    // The server checks the request's signature itself, so this covers the signing and not only
    // the fields.
    EXPECT_TRUE(sent.verified) << sent.verify_error;
    EXPECT_EQ("SEQ-1", sent.plain("ordSeq"));
    EXPECT_EQ("1205", sent.plain("ordAmt"));
    EXPECT_EQ("20261225", sent.plain("ordDate"));

    // without a JSON callback the revoke still runs, and nobody is answered
    forget(false);
    // The recorder is what fills g_hostAnswers, so with it gone the request at the server is the
    // only proof that the revoke ran.
    g_responseJsonCallback = nullptr;
    revoke();
    EXPECT_TRUE(windows_.calls.empty());
    EXPECT_TRUE(g_hostAnswers.empty());
    EXPECT_EQ(1u, server_.requests("/trans_revoke").size());
}

TEST_F(AfterSaleFlowTest, ARevokeWithoutReplyAndAnEmptyMerchantIdAnswerThePreset) {
    // Only the revoke is left without a reply. The sign-in before it succeeds, so the failure
    // comes from the operation itself.
    server_.push_reply("/trans_revoke", no_reply());
    revoke("");
    EXPECT_EQ(Texts{"json 9999"}, answers());
    // The preset has just these two members, so no field of the order appears in the answer when
    // the server gave none.
    EXPECT_EQ((Texts{"resultCode=9999", "resultDesc=操作失败"}), last_members());
    // The empty id is replaced by the configured M0001 before the sign-in, and both requests have
    // to carry the same one.
    EXPECT_EQ("M0001", server_.last_request("/user_login").plain("merId"));
    EXPECT_EQ("M0001", server_.last_request("/trans_revoke").plain("merId"));
}

TEST_F(AfterSaleFlowTest, TheRefundShowsItsOutcomeAndAnswersLast) {
    // After a fresh sign-in a failure opens the failure box, and the host gets an empty answer
    // before the coded one. On a reused sign-in the result dialog shows failures too, and there is
    // one answer only.
    struct Row {
        const char* name;
        bool reused;       // the sign-in of the row before is still valid
        int confirm_code;  // the confirmation's end code
        const char* reply; // of the refund: "" the default success, "none" no reply, else refused
        Texts calls;
        Texts answers;
    } rows[] = {
        {"confirmed",
         false,
         1,
         "",
         {"wait large", "refund confirm ORD-1 500", "refund result 成功"},
         {"json 0000"}},
        {"cancelled",
         false,
         2,
         "",
         {"wait large", "refund confirm ORD-1 500", "failure box 9999 操作失败"},
         {"json", "json 9999"}},
        {"refused",
         false,
         1,
         "1001",
         {"wait large", "refund confirm ORD-1 500", "failure box 1001 退款金额超限"},
         {"json", "json 1001"}},
        {"no reply",
         false,
         1,
         "none",
         {"wait large", "refund confirm ORD-1 500", "failure box 9999 操作失败"},
         {"json", "json 9999"}},
        // the last sign-in is still valid: the result dialog tells every outcome
        {"reused, cancelled",
         true,
         2,
         "",
         {"refund confirm ORD-1 500", "refund result 操作失败"},
         {"json 9999"}},
        {"reused, refused",
         true,
         1,
         "1001",
         {"refund confirm ORD-1 500", "refund result 退款金额超限"},
         {"json 1001"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows depend on their order: the reused ones live on the sign-in of the row before,
        // so a row moved to the front could not be a reused one.
        forget(!row.reused);
        windows_.refund_confirm_code = row.confirm_code;
        // Nothing is queued for an empty reply, since the server's default is a success. The
        // cancelled rows rely on that too: they send no refund, and a reply queued for them would
        // be left over for a later row.
        if (std::string(row.reply) == "none") {
            server_.push_reply("/trans_refund", no_reply());
        } else if (row.reply[0] != '\0') {
            server_.push_reply("/trans_refund", Reply::result(row.reply, "退款金额超限"));
        }
        refund();
        EXPECT_EQ(row.calls, windows_.calls);
        EXPECT_EQ(row.answers, answers());
        // Only end code 1 of the confirmation may send the refund. After code 2 the server must
        // not have seen one.
        EXPECT_EQ(row.confirm_code == 1 ? 1u : 0u, server_.requests("/trans_refund").size());
    }
    // Every row clears the requests, so this is the refund of the last row, sent on a reused
    // sign-in.
    fakegw::RecordedRequest sent = server_.last_request("/trans_refund");
    EXPECT_TRUE(sent.verified) << sent.verify_error;
    EXPECT_EQ("RF-1", sent.plain("refundMerOrdId"));
    EXPECT_EQ("[]", sent.plain("refundOrdDetail"));
}

TEST_F(AfterSaleFlowTest, TheInvoiceCheckOpensTheDialogOfItsVerdict) {
    struct Row {
        const char* name;
        Reply reply;
        Texts calls; // after the wait
        Texts boxes;
        Texts answers;
    } rows[] = {
        {"no reply", no_reply(), {}, {"交易失败 / 请求服务器错误，请联系管理员"}, {}},
        {"refused",
         Reply::result("2001", "订单不存在"),
         {},
         {"电子发票开票检查失败 / 订单不存在"},
         {"json 9999"}},
        {"flag 0",
         Reply::result("0000", "已开过发票").set("reqFlag", "0"),
         {"invoice refusal 已开过发票"},
         {},
         {"json 9999"}},
        {"flag 1", Reply(), {"invoice request 1205"}, {}, {"json 9999"}},
        {"another flag", Reply().set("reqFlag", "2"), {}, {}, {"json 9999"}},
    };
    // The answers follow one pattern: without a reply the host hears nothing, and in the other
    // rows it gets the preset 9999, even where a dialog opened, because no application is accepted
    // in any of them.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row signs in anew, which is why the wait can be put before every expected list.
        forget(true);
        server_.push_reply("/invoice_check", row.reply);
        add_value("01");
        EXPECT_EQ(after_the_wait(row.calls), windows_.calls);
        EXPECT_EQ(row.boxes, boxes());
        EXPECT_EQ(row.answers, answers());
    }
    fakegw::RecordedRequest check = server_.last_request("/invoice_check");
    EXPECT_TRUE(check.verified) << check.verify_error;
    EXPECT_EQ("invoice", check.plain("accId"));
    EXPECT_EQ("P1", check.plain("ordPayType"));
    EXPECT_EQ("[]", check.plain("ordDetail"));
    EXPECT_EQ("remark", check.plain("addiInfo"));
    // This call has no device id to pass on. The sign-in carries 01, the same as the service code,
    // where the revoke sent the host's DEV07.
    EXPECT_EQ("01", server_.last_request("/user_login").plain("deviceId"));
}

// The mended presets: an earlier order's accepted application never answers for a later
// order, and a points check without points shows the points reply's own text.
TEST_F(AfterSaleFlowTest, EachAddValueOperationStartsFromItsOwnFailure) {
    // A success of an earlier order is planted here. Flag 2 opens no dialog, so nothing later in
    // the operation would overwrite it, and without the preset the host would be told 0000 for an
    // order never invoiced.
    g_hostInvoiceApplyResp = InvoiceApplyResp{"INV-OLD", "0000", gbk_text("开票成功")};
    server_.push_reply("/invoice_check", Reply().set("reqFlag", "2"));
    add_value("01");
    EXPECT_EQ(Texts{"json 9999"}, answers());
    EXPECT_EQ((Texts{"resultCode=9999", "resultDesc=操作失败"}), last_members());

    forget(true);
    // The reply is a success by its code and only bonusFlag 0 says there are no points, so the
    // window must take its text from this reply and not from the invoice check before.
    server_.push_reply("/bonus_check", Reply::result("0000", "该订单无积分").set("bonusFlag", "0"));
    add_value("02");
    EXPECT_EQ((Texts{"wait large", "invoice refusal 该订单无积分"}), windows_.calls);
    EXPECT_TRUE(g_hostAnswers.empty());
}

// The sequence number in the member query, BSEQ-9, is the one from the check's reply, since the
// host's call passes none.
TEST_F(AfterSaleFlowTest, ThePointsCheckLeadsToTheMemberQueryAndNeverAnswers) {
    struct Row {
        const char* name;
        Reply reply;
        Texts calls; // after the wait
        Texts boxes;
    } rows[] = {
        {"no reply", no_reply(), {}, {"订单积分检查失败 / 请求服务器错误，请联系管理员"}},
        {"refused", Reply::result("3001", "会员未开通"), {}, {"订单积分检查失败 / 会员未开通"}},
        {"flag 1", Reply().set("ordSeq", "BSEQ-9"), {"member query 1 20261225 BSEQ-9"}, {}},
        {"another flag", Reply().set("bonusFlag", "7"), {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        forget(true);
        server_.push_reply("/bonus_check", row.reply);
        add_value("02", "");
        EXPECT_EQ(after_the_wait(row.calls), windows_.calls);
        EXPECT_EQ(row.boxes, boxes());
        // This holds for failures and for successes alike: on the points service the host's
        // callback stays silent at this stage.
        EXPECT_TRUE(g_hostAnswers.empty());
    }
    // an empty merchant id: the first configured one everywhere
    fakegw::RecordedRequest check = server_.last_request("/bonus_check");
    EXPECT_EQ("M0001", check.plain("merId"));
    EXPECT_EQ("bonus", check.plain("accId"));
    EXPECT_EQ("M0001", server_.last_request("/user_login").plain("merId"));
    // The id is also resolved in the shared state that later steps read, so an empty one cannot
    // turn up again in a request built from it.
    EXPECT_EQ("M0001", g_payOrder.merId);
    EXPECT_EQ("M0001", g_invoiceCheckReq.mer_id);
}

TEST_F(AfterSaleFlowTest, AnUnknownServiceSignsInAndSaysSo) {
    // This goes through the general entry, which takes Base64 of a JSON text and returns 0 here,
    // where the direct calls above return 1.
    EXPECT_EQ(0, vemtora_request(base64_encode(
                     R"({"operationCode":"03","serviceCode":"09","merId":"M0001"})", false)));
    EXPECT_EQ(Texts{"wait large"}, windows_.calls);
    EXPECT_EQ(Texts{"不支持此服务 / 09"}, boxes());
    // The sign-in comes before the service code is judged, so an unknown service costs one login
    // but reaches neither of the two checks.
    EXPECT_EQ(1u, server_.requests("/user_login").size());
    EXPECT_TRUE(server_.requests("/invoice_check").empty());
    EXPECT_TRUE(server_.requests("/bonus_check").empty());
}

} // namespace
