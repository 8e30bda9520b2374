// What each operation sends, as the server received it: every member and its plain value
// (encrypted members decrypted by the server), optional members absent when empty, and a
// MAC the server verified.

#include <functional>
#include <map>

#include "tests/gateway/payment_ops/payment_ops_support.h"

namespace payops_test {
namespace {

using Members = std::map<std::string, std::string>;

// The members that come from the client's settings rather than from the request. Pass false for
// version where the operation sends no versionId, as the term list does.
Members client_members(const std::string& sign_type, bool version = true) {
    Members m{{"token", "TOKEN-payops"}, {"signType", sign_type}};
    if (version) {
        m["versionId"] = kVersionId;
    }
    return m;
}

// Merges two member sets, with the second winning: {"a": "1"} with {"a": "2"} gives {"a": "2"}.
// The base is taken by value, so the caller's map stays as it was.
Members with(Members base, const Members& more) {
    for (const auto& [name, value] : more) {
        base[name] = value;
    }
    return base;
}

// One request to send and what the server should have received. The expected values are the plain
// ones, also for members that travel encrypted.
struct Row {
    const char* name;
    std::string sign_type;
    const char* path;
    // Holds its own copy of the request, because the block that built it has ended by the time the
    // test makes the call.
    std::function<int()> call;
    Members expected;
};

std::ostream& operator<<(std::ostream& os, const Row& row) {
    return os << row.name;
}

// The members a payment sends even when their values are empty. The password, remark and user id
// are left to the rows, since whether they are sent depends on their value and, for the password,
// on the sign type too.
Members pay_members(const PayRequest& r) {
    Members m{{"merTermId", r.mer_term_id},   {"gateId", r.gate_id}, {"merId", r.mer_id},
              {"merDepId", r.mer_dep_id},     {"ordAmt", r.ord_amt}, {"merOrdId", r.mer_ord_id},
              {"merOrdDate", r.mer_ord_date}, {"accId", r.acc_id},   {"ordDetail", r.ord_detail}};
    return m;
}

// As for a payment, only the members sent in every case; here mobile is one of them, while remark
// and user id are added by the rows that fill them.
Members onsite_members(const PayOnsiteRequest& r) {
    return {{"merId", r.mer_id},          {"merDepId", r.mer_dep_id},
            {"merTermId", r.mer_term_id}, {"merOrdDate", r.mer_ord_date},
            {"merOrdId", r.mer_ord_id},   {"ordAmt", r.ord_amt},
            {"mobile", r.mobile},         {"ordDetail", r.ord_detail}};
}

// pushUserId belongs to the fixed members and userId does not: the first is expected in every
// order row, the second only where it is filled.
Members order_members(const BankcardOrderRequest& r) {
    return {{"merTermId", r.mer_term_id},
            {"gateId", r.gate_id},
            {"merId", r.mer_id},
            {"merDepId", r.mer_dep_id},
            {"ordAmt", r.ord_amt},
            {"merOrdId", r.mer_ord_id},
            {"merOrdDate", r.mer_ord_date},
            {"pushUserId", r.push_user_id},
            {"ordDetail", r.ord_detail}};
}

// Each block prepares a request and adds its row. Fields must be changed before push_back, because
// both the callable and the expected members copy the request at that point; a later change would
// reach neither.
std::vector<Row> rows() {
    std::vector<Row> rows;
    {
        // Everything given: password and lines go encrypted, remark and user id present.
        PayRequest r = sample_pay();
        rows.push_back(
            {"PayFull", "YES", "/pay", [r] { return g_gatewayClient.pay(r, &g_payResp); },
             with(with(pay_members(r), client_members("YES")),
                  {{"payPwd", r.pay_pwd}, {"addiInfo", r.addi_info}, {"userId", r.user_id}})});
    }
    {
        // A scanned-code payment: no password member at all, nor remark or user id; empty
        // gateway and account code are still sent.
        PayRequest r = sample_pay();
        // Under "YES" an empty password drops the member altogether, while the "NO" row below
        // expects payPwd with an empty value.
        r.pay_pwd.clear();
        r.addi_info.clear();
        r.user_id.clear();
        r.gate_id.clear();
        r.acc_id.clear();
        rows.push_back({"PayScannedCode", "YES", "/pay",
                        [r] { return g_gatewayClient.pay(r, &g_payResp); },
                        with(pay_members(r), client_members("YES"))});
    }
    {
        // Without field encryption the password goes plain, also when empty.
        PayRequest r = sample_pay();
        r.pay_pwd.clear();
        rows.push_back({"PayPlain", "NO", "/pay",
                        [r] { return g_gatewayClient.pay(r, &g_payResp); },
                        with(with(pay_members(r), client_members("NO")),
                             {{"payPwd", ""}, {"addiInfo", r.addi_info}, {"userId", r.user_id}})});
    }
    {
        // No order lines: still one encrypted block.
        PayRequest r = sample_pay();
        // ordDetail is still expected, with an empty plain value. As the test also wants the wire
        // value to differ from the plain one, something not empty must have been sent.
        r.ord_detail.clear();
        rows.push_back(
            {"PayNoLines", "YES", "/pay", [r] { return g_gatewayClient.pay(r, &g_payResp); },
             with(with(pay_members(r), client_members("YES")),
                  {{"payPwd", r.pay_pwd}, {"addiInfo", r.addi_info}, {"userId", r.user_id}})});
    }
    {
        // A query has no optional members and no order lines, so its five fields and the client's
        // members are the full set.
        QueryRequest q = kSampleQuery;
        rows.push_back({"TransQuery", "YES", "/trans_query",
                        [q] { return g_gatewayClient.trans_query(q, &g_queryResp); },
                        with(client_members("YES"), {{"merOrdDate", q.mer_ord_date},
                                                     {"merTermId", q.mer_term_id},
                                                     {"merId", q.mer_id},
                                                     {"merDepId", q.mer_dep_id},
                                                     {"merOrdId", q.mer_ord_id}})});
    }
    {
        // No password member is expected for this operation under either sign type.
        PayOnsiteRequest r = sample_onsite();
        rows.push_back({"OnsiteFull", "YES", "/smsk_create_order",
                        [r] { return g_gatewayClient.pay_onsite(r, &g_payOnsiteResp); },
                        with(with(onsite_members(r), client_members("YES")),
                             {{"addiInfo", r.addi_info}, {"userId", r.user_id}})});
    }
    {
        // Empty mobile still sent; empty remark and user id left out; empty lines encrypted.
        PayOnsiteRequest r = sample_onsite();
        r.mobile.clear();
        r.addi_info.clear();
        r.user_id.clear();
        r.ord_detail.clear();
        rows.push_back({"OnsiteBare", "YES", "/smsk_create_order",
                        [r] { return g_gatewayClient.pay_onsite(r, &g_payOnsiteResp); },
                        with(onsite_members(r), client_members("YES"))});
    }
    {
        // Apart from signType, the expected members equal those of OnsiteFull, because they are
        // compared after decryption; only the encrypted flag tells the two apart further.
        PayOnsiteRequest r = sample_onsite();
        rows.push_back({"OnsitePlain", "NO", "/smsk_create_order",
                        [r] { return g_gatewayClient.pay_onsite(r, &g_payOnsiteResp); },
                        with(with(onsite_members(r), client_members("NO")),
                             {{"addiInfo", r.addi_info}, {"userId", r.user_id}})});
    }
    {
        // The channel's response texts arrive in UTF-8; the rest as the library holds it.
        NotifyRequest r = sample_notify();
        // The code and text are written out instead of being read from the request, since the
        // request holds the text in another encoding than the one expected on the wire.
        rows.push_back({"NotifyFull", "YES", "/trans_notify",
                        [r] { return g_gatewayClient.trans_notify(r, &g_notifyResp); },
                        with(client_members("YES"),
                             {{"payDate", r.pay_date},
                              {"paySeq", r.pay_seq},
                              {"chnlDate", r.chnl_date},
                              {"chnlSeq", r.chnl_seq},
                              {"chnlRespCode", "00"},
                              {"chnlRespMsg", "\xE6\x94\xAF\xE4\xBB\x98\xE6\x88\x90\xE5\x8A\x9F"},
                              {"gateId", r.gate_id},
                              {"payAccount", r.pay_account},
                              {"addiInfo", r.addi_info}})});
    }
    {
        // Empty account and additional information left out; empty gate id still sent; the
        // UTF-8 conversion does not hang on the sign type.
        NotifyRequest r = sample_notify();
        r.pay_account.clear();
        r.addi_info.clear();
        r.gate_id.clear();
        // An empty response code is not optional: it is expected as a member with an empty value,
        // as is the gate id.
        r.chnl_resp_code.clear();
        rows.push_back({"NotifyBare", "NO", "/trans_notify",
                        [r] { return g_gatewayClient.trans_notify(r, &g_notifyResp); },
                        with(client_members("NO"),
                             {{"payDate", r.pay_date},
                              {"paySeq", r.pay_seq},
                              {"chnlDate", r.chnl_date},
                              {"chnlSeq", r.chnl_seq},
                              {"chnlRespCode", ""},
                              {"chnlRespMsg", "\xE6\x94\xAF\xE4\xBB\x98\xE6\x88\x90\xE5\x8A\x9F"},
                              {"gateId", ""}})});
    }
    {
        // Exactly merDepId, merId, signContent, signType and token: no versionId.
        TermListRequest r{"spare", "M0001", "D01", "spare", "spare"};
        // The fields filled with "spare" have no counterpart among the expected members; only
        // merId and merDepId are taken from the request.
        rows.push_back({"TermList", "YES", "/bankcard_get_term_list",
                        [r] { return g_gatewayClient.bankcard_get_term_list(r, &g_termListResp); },
                        with(client_members("YES", false),
                             {{"merId", r.mer_id}, {"merDepId", r.mer_dep_id}})});
    }
    {
        BankcardOrderRequest r = sample_order();
        rows.push_back(
            {"OrderFull", "YES", "/bankcard_create_order",
             [r] { return g_gatewayClient.bankcard_create_order(r, &g_bankcardOrderResp); },
             with(with(order_members(r), client_members("YES")),
                  {{"userId", r.user_id}, {"addiInfo", r.addi_info}})});
    }
    {
        // Without user id and remark only the fixed members remain. The empty order lines stay
        // among them and must still go out encrypted.
        BankcardOrderRequest r = sample_order();
        r.user_id.clear();
        r.addi_info.clear();
        r.ord_detail.clear();
        rows.push_back(
            {"OrderBare", "YES", "/bankcard_create_order",
             [r] { return g_gatewayClient.bankcard_create_order(r, &g_bankcardOrderResp); },
             with(order_members(r), client_members("YES"))});
    }
    {
        // The "NO" counterpart of OrderFull: same request and optional members, with no encryption
        // expected.
        BankcardOrderRequest r = sample_order();
        rows.push_back(
            {"OrderPlain", "NO", "/bankcard_create_order",
             [r] { return g_gatewayClient.bankcard_create_order(r, &g_bankcardOrderResp); },
             with(with(order_members(r), client_members("NO")),
                  {{"userId", r.user_id}, {"addiInfo", r.addi_info}})});
    }
    return rows;
}

class RequestMembers : public PaymentOpsTest, public ::testing::WithParamInterface<Row> {};

TEST_P(RequestMembers, AsTheServerReceivedThem) {
    const Row& row = GetParam();
    // Must come before the call, which signs and encrypts according to the sign type in force at
    // that moment.
    set_sign_type(row.sign_type);
    // No reply is queued here, so the call has to succeed on the fake server's own answer.
    EXPECT_EQ(1, row.call());
    const fakegw::RecordedRequest request = gateway().last_request(row.path);
    // Checked in both directions: "YES" must give an encrypted request and "NO" must not.
    EXPECT_EQ(row.sign_type == "YES", request.encrypted);
    expect_request_members(request, row.expected);
    // The query, notify and term list rows have no ordDetail, so the member is looked up before
    // its two forms are compared.
    if (row.sign_type == "YES" && request.has("ordDetail")) {
        // Encrypted on the wire, whatever the plain text.
        EXPECT_NE(request.plain("ordDetail"), request.member("ordDetail"));
    }
}

// The row name becomes the test's suffix, so each name in the table must be unique and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Operations, RequestMembers, ::testing::ValuesIn(rows()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace payops_test
