#pragma once
// What the payment-operation tests share: a fixture that starts the test gateway server and
// points the process-wide client at it with known keys, field tables of the records (member
// name -> field), presets that show which fields an operation wrote, and the log reader.

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gateway/gateway.h"
#include "gateway/records/host_answers.h"
#include "tests/fakes/gateway/fake_gateway.h"

namespace payops_test {

// A field of a reply record (or of a host answer record) and the reply member it carries.
template <typename Record, typename Text> struct FieldOf {
    const char* member;
    Text Record::*field;
};

using PayField = FieldOf<PayReply, std::string>;
using PayHostField = FieldOf<PayResp, CString>;
using QueryField = FieldOf<QueryReply, std::string>;

inline const std::vector<PayField>& pay_fields() {
    static const std::vector<PayField> fields = {
        {"resultCode", &PayReply::result_code},
        {"resultDesc", &PayReply::result_desc},
        {"payResultCode", &PayReply::pay_result_code},
        {"payResultDesc", &PayReply::pay_result_desc},
        {"merId", &PayReply::mer_id},
        {"merOrdId", &PayReply::mer_ord_id},
        {"ordDate", &PayReply::ord_date},
        {"ordSeq", &PayReply::ord_seq},
        {"chnlSeq", &PayReply::chnl_seq},
        {"ordStat", &PayReply::ord_stat},
        {"merDepId", &PayReply::mer_dep_id},
        {"merTermId", &PayReply::mer_term_id},
        {"merOrdDate", &PayReply::mer_ord_date},
        {"chnlDate", &PayReply::chnl_date},
        {"addiInfo", &PayReply::addi_info},
        {"ordAmt", &PayReply::ord_amt},
        {"payDate", &PayReply::pay_date},
        {"paySeq", &PayReply::pay_seq},
        {"params", &PayReply::params},
        {"mbrHasOpen", &PayReply::mbr_has_open},
        {"addBonus", &PayReply::add_bonus},
        {"bonus", &PayReply::bonus},
        {"invoiceHasOpen", &PayReply::invoice_has_open},
        {"invoiceAmt", &PayReply::invoice_amt},
    };
    return fields;
}

inline const std::vector<PayHostField>& pay_host_fields() {
    static const std::vector<PayHostField> fields = {
        {"resultCode", &PayResp::resultCode},
        {"resultDesc", &PayResp::resultDesc},
        {"merId", &PayResp::merId},
        {"merDepId", &PayResp::merDepId},
        {"merTermId", &PayResp::merTermId},
        {"merOrdDate", &PayResp::merOrdDate},
        {"merOrdId", &PayResp::merOrdId},
        {"ordStat", &PayResp::ordStat},
        {"payResultDesc", &PayResp::payResultDesc},
        {"ordDate", &PayResp::ordDate},
        {"ordSeq", &PayResp::ordSeq},
        {"chnlDate", &PayResp::chnlDate},
        {"chnlSeq", &PayResp::chnlSeq},
        {"addiInfo", &PayResp::addiInfo},
        {"ordAmt", &PayResp::ordAmt},
        {"params", &PayResp::params},
        {"payDate", &PayResp::payDate},
        {"paySeq", &PayResp::paySeq},
        {"mbrHasOpen", &PayResp::mbrHasOpen},
        {"addBonus", &PayResp::addBonus},
        {"bonus", &PayResp::bonus},
        {"invoiceHasOpen", &PayResp::invoiceHasOpen},
        {"invoiceAmt", &PayResp::invoiceAmt},
    };
    return fields;
}

inline const std::vector<QueryField>& query_fields() {
    static const std::vector<QueryField> fields = {
        {"resultCode", &QueryReply::result_code},
        {"resultDesc", &QueryReply::result_desc},
        {"ordStat", &QueryReply::ord_stat},
        {"ordDate", &QueryReply::ord_date},
        {"ordSeq", &QueryReply::ord_seq},
        {"merId", &QueryReply::mer_id},
        {"merDepId", &QueryReply::mer_dep_id},
        {"merTermId", &QueryReply::mer_term_id},
        {"merOrdDate", &QueryReply::mer_ord_date},
        {"merOrdId", &QueryReply::mer_ord_id},
        {"ordAmt", &QueryReply::ord_amt},
        {"mbrHasOpen", &QueryReply::mbr_has_open},
        {"addBonus", &QueryReply::add_bonus},
        {"bonus", &QueryReply::bonus},
        {"invoiceHasOpen", &QueryReply::invoice_has_open},
        {"invoiceAmt", &QueryReply::invoice_amt},
    };
    return fields;
}

// The text an earlier operation left in a field: shows whether a call wrote it.
inline std::string old_value(const char* member) {
    return std::string("old-") + member;
}

template <typename Record, typename Text>
void preset(Record& record, const std::vector<FieldOf<Record, Text>>& fields) {
    for (const auto& f : fields) {
        record.*(f.field) = Text(old_value(f.member));
    }
}

inline std::string text_of(const std::string& s) {
    return s;
}
inline std::string text_of(const CString& s) {
    return s.str();
}

// Every field of the record still holds its preset, but those named in written.
template <typename Record, typename Text>
void expect_preset_except(const Record& record, const std::vector<FieldOf<Record, Text>>& fields,
                          const std::vector<std::string>& written) {
    for (const auto& f : fields) {
        bool is_written = false;
        for (const std::string& w : written) {
            is_written = is_written || w == f.member;
        }
        if (!is_written) {
            EXPECT_EQ(old_value(f.member), text_of(record.*(f.field))) << f.member;
        }
    }
}

// Presets every record these operations write, so that a test sees what a call changed.
inline void preset_all_records() {
    preset(g_payResp, pay_fields());
    preset(g_hostPayResp, pay_host_fields());
    preset(g_queryResp, query_fields());
    ChnlInfo old_channel;
    old_channel.chnl_seq = "old-chnlSeq";
    old_channel.pay_result_desc = "old-payResultDesc";
    g_queryResp.chnl_info_list = {old_channel};
    g_payOnsiteResp = {"old-resultCode", "old-resultDesc", "old-ordStat"};
    g_hostPayOnsiteResp.resultCode = "old-resultCode";
    g_hostPayOnsiteResp.resultDesc = "old-resultDesc";
    g_hostPayOnsiteResp.ordStat = "old-ordStat";
    g_notifyResp = {"old-resultCode", "old-resultDesc"};
    g_termListResp.result_code = "old-resultCode";
    g_termListResp.result_desc = "old-resultDesc";
    g_termListResp.term_list = {{"old-pushUserId", "old-mobile"}};
    g_bankcardOrderResp = {"old-resultCode", "old-resultDesc", "old-ordStat"};
}

// No record that preset_all_records set has changed (the terminal list is checked apart:
// its operation resets it).
inline void expect_all_records_preset() {
    expect_preset_except(g_payResp, pay_fields(), {});
    expect_preset_except(g_hostPayResp, pay_host_fields(), {});
    expect_preset_except(g_queryResp, query_fields(), {});
    ASSERT_EQ(1u, g_queryResp.chnl_info_list.size());
    EXPECT_EQ("old-chnlSeq", g_queryResp.chnl_info_list[0].chnl_seq);
    EXPECT_EQ("old-ordStat", g_payOnsiteResp.ord_stat);
    EXPECT_EQ("old-resultCode", g_payOnsiteResp.result_code);
    EXPECT_EQ("old-resultCode", g_hostPayOnsiteResp.resultCode.str());
    EXPECT_EQ("old-ordStat", g_hostPayOnsiteResp.ordStat.str());
    EXPECT_EQ("old-resultCode", g_notifyResp.result_code);
    EXPECT_EQ("old-resultDesc", g_notifyResp.result_desc);
    EXPECT_EQ("old-resultCode", g_bankcardOrderResp.result_code);
    EXPECT_EQ("old-ordStat", g_bankcardOrderResp.ord_stat);
}

// A text no other test process writes into the shared log file.
inline std::string unique(const std::string& what) {
    static int counter = 0;
    return what + "-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

// Today's library log as bytes (GBK texts, CR LF line ends).
inline std::string read_log() {
    std::ifstream in(log_dir() + "/" + log_file_name(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The keys the server hands out and checks with; the client holds the same after a sign-in.
inline fakegw::Keys test_keys() {
    fakegw::Keys keys;
    keys.mac_key = "MacKey-payops-01";
    keys.pin_key = "MTIzNDU2Nzg5MDEyMzQ1Njc4OTAxMjM0";    // "123456789012345678901234"
    keys.secret_key = "YWJjZGVmZ2hpamtsbW5vcHFyc3R1dnd4"; // "abcdefghijklmnopqrstuvwx"
    keys.token = "TOKEN-payops";
    return keys;
}

constexpr const char* kVersionId = "2.0.1";

class PaymentOpsTest : public ::testing::Test {
protected:
    void SetUp() override {
        gateway_ = std::make_unique<fakegw::FakeGateway>();
        keys_ = test_keys();
        gateway_->set_keys(keys_);
        g_gatewayClient.token = keys_.token;
        g_gatewayClient.mac_key = keys_.mac_key;
        g_gatewayClient.pin_key = keys_.pin_key;
        g_gatewayClient.secret_key = keys_.secret_key;
        g_gatewayClient.config.version_id = kVersionId;
        g_gatewayClient.config.sign_type = "YES";
        g_gatewayClient.config.server_url = gateway_->http_url();
        preset_all_records();
    }

    fakegw::FakeGateway& gateway() { return *gateway_; }
    void set_sign_type(const std::string& sign_type) {
        g_gatewayClient.config.sign_type = sign_type;
    }
    // The MAC the client must compute over the last reply of path.
    std::string reply_mac(const std::string& path) {
        return fakegw::FakeGateway::mac(gateway_->last_request(path).reply_sign_string,
                                        keys_.mac_key);
    }

    std::unique_ptr<fakegw::FakeGateway> gateway_;
    fakegw::Keys keys_;
};

// The request as the server received it holds exactly these members (plain values: the
// server decrypted the encrypted ones) besides "signContent", and its MAC verified.
inline void expect_request_members(const fakegw::RecordedRequest& request,
                                   const std::map<std::string, std::string>& expected) {
    EXPECT_TRUE(request.verified) << request.verify_error;
    EXPECT_TRUE(request.layout_ok) << request.layout_error;
    EXPECT_TRUE(request.decrypt_errors.empty());
    EXPECT_TRUE(request.non_string_members.empty());
    std::vector<std::string> got_names;
    for (const auto& [name, value] : request.members) {
        got_names.push_back(name);
    }
    std::vector<std::string> expected_names{"signContent"};
    for (const auto& [name, value] : expected) {
        expected_names.push_back(name);
    }
    std::sort(expected_names.begin(), expected_names.end());
    EXPECT_EQ(expected_names, got_names);
    for (const auto& [name, value] : expected) {
        EXPECT_EQ(value, request.plain(name)) << name;
    }
}

// The shop, till and order members every sample request carries, for the order given.
template <typename Request> Request sample_order_head(const char* mer_ord_id) {
    Request r;
    r.mer_id = "M0001";
    r.mer_dep_id = "D01";
    r.mer_term_id = "T01";
    r.mer_ord_date = "20240105";
    r.mer_ord_id = mer_ord_id;
    return r;
}

// The sample requests of the payment operations' tests, every member set.
inline PayRequest sample_pay() {
    PayRequest r = sample_order_head<PayRequest>("ORD0001");
    r.gate_id = "0025";
    r.acc_id = "134567890123456789";
    r.pay_pwd = "123456";
    r.ord_detail = gbk_text(R"([{"itemName":"阿莫西林胶囊","quantity":"2"}])");
    r.ord_amt = "1250";
    r.addi_info = gbk_text("会员日");
    r.user_id = "U01";
    return r;
}

inline PayOnsiteRequest sample_onsite() {
    PayOnsiteRequest r = sample_order_head<PayOnsiteRequest>("ORD0002");
    r.ord_detail = gbk_text(R"([{"itemName":"维生素C"}])");
    r.ord_amt = "800";
    r.mobile = "13800000001";
    r.addi_info = gbk_text("送货上门");
    r.user_id = "U02";
    return r;
}

inline NotifyRequest sample_notify() {
    NotifyRequest r;
    r.pay_date = "20240105";
    r.pay_seq = "PS0001";
    r.chnl_date = "20240105";
    r.chnl_seq = "C1|C2|C3";
    r.chnl_resp_code = "00";
    r.chnl_resp_msg = gbk_text("支付成功");
    r.addi_info = "A1|A2";
    r.pay_account = "6222000011112222";
    r.gate_id = "0033";
    return r;
}

inline BankcardOrderRequest sample_order() {
    BankcardOrderRequest r = sample_order_head<BankcardOrderRequest>("ORD0003");
    r.gate_id = "0040";
    r.ord_detail = gbk_text(R"([{"itemName":"板蓝根"}])");
    r.ord_amt = "1999";
    r.user_id = "U03";
    r.push_user_id = "pos0002";
    r.addi_info = gbk_text("刷卡");
    return r;
}

inline const QueryRequest kSampleQuery{"20240105", "T01", "M0001", "D01", "ORD0001"};

} // namespace payops_test
