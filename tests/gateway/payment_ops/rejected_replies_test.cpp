// Replies that are not accepted: a MAC that does not match, a body that is no JSON object, a
// server that does not answer. Each gives 0, leaves every record as it was and logs its line.

#include <functional>

#include "tests/gateway/payment_ops/payment_ops_support.h"

namespace payops_test {
namespace {

// One gateway operation as the tests need it: the fake server's path, the call to make and the
// texts its log lines are expected to carry. The path must be the one the call posts to, because
// replies are queued and the local MAC is looked up by it.
struct Operation {
    const char* name;
    const char* path;
    // The callables capture nothing and name the global client and records, so they act on what
    // the fixture has set when the test runs, not when the table was built.
    std::function<int()> call;
    const char* receive_label;
    const char* parse_failure; // UTF-8
    const char* mismatch;      // UTF-8
};

// Built on the first call and kept for the whole run, so the returned reference stays valid. An
// entry added here is picked up by both the fault rows and the sign type test.
const std::vector<Operation>& operations() {
    static const std::vector<Operation> ops = {
        {"Pay", "/pay",
         [] { return g_gatewayClient.pay(sample_pay(), &g_payResp); },
         "Get pay response:", "支付数据解析失败", "支付接口本地验签失败"},
        {"TransQuery", "/trans_query",
         [] { return g_gatewayClient.trans_query(kSampleQuery, &g_queryResp); },
         "Get trans_query response:", "查询数据解析失败", "查询接口本地验签失败"},
        {"PayOnsite", "/smsk_create_order",
         [] { return g_gatewayClient.pay_onsite(sample_onsite(), &g_payOnsiteResp); },
         "Get pay_onsite response:", "支付数据解析失败", "支付接口本地验签失败"},
        {"TransNotify", "/trans_notify",
         [] { return g_gatewayClient.trans_notify(sample_notify(), &g_notifyResp); },
         "Get tran_notify response:", "支付数据解析失败", "通知接口本地验签失败"},
        {"BankcardCreateOrder", "/bankcard_create_order",
         [] {
             return g_gatewayClient.bankcard_create_order(sample_order(), &g_bankcardOrderResp);
         },
         "Get bankcard_create_order response:", "支付数据解析失败", "支付接口本地验签失败"},
    };
    return ops;
}

// The first four leave a readable body whose MAC does not match, the next two spoil the body
// itself, and the last gives no answer at all.
enum class Fault { kWrongMac, kNoMac, kNumberMac, kOtherKey, kNotJson, kArrayRoot, kNoServer };

struct Row {
    // Operation name plus fault name, such as "PayWrongMac". GoogleTest takes it as the test's
    // name suffix, so it must be unique and hold only letters, digits or underscores.
    std::string name;
    Operation op;
    Fault fault;
};

// GoogleTest prints a parameter through this operator in its messages.
std::ostream& operator<<(std::ostream& os, const Row& row) {
    return os << row.name;
}

// Pairs every operation with every fault: 5 operations times 7 faults give 35 rows.
std::vector<Row> rows() {
    const std::vector<std::pair<const char*, Fault>> faults = {
        {"WrongMac", Fault::kWrongMac},   {"NoMac", Fault::kNoMac},
        {"NumberMac", Fault::kNumberMac}, {"OtherKey", Fault::kOtherKey},
        {"NotJson", Fault::kNotJson},     {"ArrayRoot", Fault::kArrayRoot},
        {"NoServer", Fault::kNoServer},
    };
    std::vector<Row> rows;
    for (const Operation& op : operations()) {
        for (const auto& [fault_name, fault] : faults) {
            rows.push_back({std::string(op.name) + fault_name, op, fault});
        }
    }
    return rows;
}

class RejectedReply : public PaymentOpsTest, public ::testing::WithParamInterface<Row> {};

TEST_P(RejectedReply, GivesZeroAndTouchesNothing) {
    const Row& row = GetParam();
    // A description of our own makes this call's log lines ours among those of other tests.
    const std::string desc = unique("desc");
    const std::string body = "not json " + unique("body");
    const std::string wrong_mac = unique("MAC");
    // Starts as an ordinary "0000" reply, so the fault put in below is the only reason to refuse
    // it.
    fakegw::Reply reply = fakegw::Reply::result("0000", desc);
    switch (row.fault) {
    case Fault::kWrongMac:
        reply.sign_value(wrong_mac);
        break;
    case Fault::kNoMac:
        reply.sign(fakegw::SignMode::kOmit);
        break;
    case Fault::kNumberMac:
        reply.sign(fakegw::SignMode::kNumber);
        break;
    case Fault::kOtherKey:
        reply.sign(fakegw::SignMode::kOtherKey);
        break;
    case Fault::kNotJson:
        reply = fakegw::Reply::raw(body);
        break;
    case Fault::kArrayRoot:
        // Valid JSON with an accepted code inside; only the array at the root makes it
        // unacceptable.
        reply = fakegw::Reply::raw("[{\"resultCode\":\"0000\"}]");
        break;
    case Fault::kNoServer:
        // Points the client at a local port other than the fake server's, so the reply queued
        // below plays no part in the result.
        g_gatewayClient.config.server_url = "http://127.0.0.1:1";
        break;
    }
    gateway().push_reply(row.op.path, reply);

    EXPECT_EQ(0, row.op.call());
    // Looks at all records, not only the one passed to the call, since an operation may also write
    // others, as a query does with the host answer.
    expect_all_records_preset();

    const std::string log = read_log();
    switch (row.fault) {
    case Fault::kWrongMac:
    case Fault::kNoMac:
    case Fault::kNumberMac:
    case Fault::kOtherKey: {
        // A missing MAC, or one that is no text, is read as empty.
        const std::string remote = row.fault == Fault::kWrongMac ? wrong_mac : std::string();
        const std::string local = reply_mac(row.op.path);
        const std::string line = gbk_text(row.op.mismatch) + ": remote ";
        // The line reads "<text>: remote <mac> VS local <mac>". The search starts from the local
        // MAC, then goes backwards to the nearest line start, so an earlier mismatch line from
        // another test is not picked up. With an empty remote MAC, two spaces stand before "VS".
        const size_t at = log.find(" VS local " + local + "\r\n");
        ASSERT_NE(std::string::npos, at) << "no mismatch line with the local MAC " << local;
        const size_t begin = log.rfind("VEMTORA_LOG_ERROR " + line, at);
        ASSERT_NE(std::string::npos, begin);
        // The MAC made with the other key is not known here, so for that fault only the line's
        // text and local MAC are checked.
        if (row.fault != Fault::kOtherKey) {
            EXPECT_EQ("VEMTORA_LOG_ERROR " + line + remote, log.substr(begin, at - begin));
        }
        break;
    }
    case Fault::kNotJson: {
        // The unique body finds this call's receive line; the failure line must come after it, so
        // the same text logged earlier does not count.
        const size_t received = log.find(std::string(row.op.receive_label) + body + "\r\n");
        ASSERT_NE(std::string::npos, received);
        EXPECT_NE(
            std::string::npos,
            log.find("VEMTORA_LOG_ERROR " + gbk_text(row.op.parse_failure) + "\r\n", received));
        break;
    }
    case Fault::kArrayRoot:
    case Fault::kNoServer:
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Operations, RejectedReply, ::testing::ValuesIn(rows()),
                         [](const auto& info) { return info.param.name; });

// The check belongs to sign type "YES": with any other, a "0000" reply with a wrong MAC is
// taken.
using SignTypeTest = PaymentOpsTest;

TEST_F(SignTypeTest, NoCheckWithAnotherSignType) {
    set_sign_type("NO");
    // Each operation fills its own global record, which is why the codes can be checked together
    // after the loop.
    for (const Operation& op : operations()) {
        SCOPED_TRACE(op.name);
        gateway().push_reply(op.path,
                             fakegw::Reply::result("0000", "ok").sign(fakegw::SignMode::kWrong));
        EXPECT_EQ(1, op.call());
    }
    EXPECT_EQ("0000", g_payResp.result_code);
    EXPECT_EQ("0000", g_queryResp.result_code);
    EXPECT_EQ("0000", g_payOnsiteResp.result_code);
    EXPECT_EQ("0000", g_notifyResp.result_code);
    EXPECT_EQ("0000", g_bankcardOrderResp.result_code);
}

} // namespace
} // namespace payops_test
