// Revoke, refund, electronic invoice, order points, membership, SMS code and certificate
// check against the test gateway server: what the server receives, what each operation
// stores of a reply and in which host answer record, when a reply is checked, and the log
// lines of each exchange. One table row per operation; every test runs over all rows.

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <json/value.h>

#include "gateway/gateway.h"
#include "gateway/records/host_answers.h"
#include "tests/fakes/gateway/fake_gateway.h"

namespace {

using Members = std::map<std::string, std::string>;

// A reply member and where the operation keeps it: a field of the process-wide reply record
// and, for the operations that answer the host, a field of the host answer record.
struct Stored {
    const char* member;
    std::string* field;
    CString* host;
};

struct OperationCase {
    const char* name;
    const char* path;
    // The request members that come from the record, as the server must receive them
    // (detail members decrypted); the record is filled from them.
    Members sent;
    bool sends_version;
    // Members left out of the request when their record field is empty.
    std::set<std::string> optional;
    const char* detail; // the encrypted member, or nullptr
    // Fills the request record from the members and runs the operation on its process-wide
    // reply record.
    std::function<int(GatewayClient&, const Members&)> run;
    std::vector<Stored> stored;
    // Reply members the operation checks or ignores without storing them.
    Members unstored_reply;
    const char* send_text;
    const char* receive_text;
    const char* parse_failure; // UTF-8 source text
    // Level texts of the check object, its sign string and the local MAC; none when the
    // check logs only the sign string.
    std::vector<const char*> check_labels;
    // Reply members that log lines show masked but for their last four characters.
    std::set<std::string> masked = {};
};

// Test names and failure messages show the operation, not the row's bytes.
void PrintTo(const OperationCase& row, std::ostream* out) { *out << row.name; }

std::string gbk(const char* utf8) { return gbk_text(utf8); }

const std::vector<const char*> kLabelsUnderscoreMac = {
    "VEMTORA_sign_content_build", "VEMTORA_toBeVerify", "VEMTORA_LOCAL_SIGN"};

std::vector<OperationCase> operation_cases() {
    std::vector<OperationCase> cases;

    cases.push_back({
        "trans_revoke",
        "/trans_revoke",
        {{"ordDate", "20261221"}, {"ordSeq", "S0001"}, {"ordAmt", "1250"}, {"merId", "M01"},
         {"merDepId", "D01"}, {"merTermId", "T01"}, {"merOrdDate", "20261220"},
         {"merOrdId", "O0001"}},
        true,
        {},
        nullptr,
        [](GatewayClient& client, const Members& m) {
            RevokeRequest request;
            request.ord_date = m.at("ordDate");
            request.ord_seq = m.at("ordSeq");
            request.ord_amt = m.at("ordAmt");
            request.mer_id = m.at("merId");
            request.mer_dep_id = m.at("merDepId");
            request.mer_term_id = m.at("merTermId");
            request.mer_ord_date = m.at("merOrdDate");
            request.mer_ord_id = m.at("merOrdId");
            return client.trans_revoke(request, &g_revokeResp);
        },
        {{"resultCode", &g_revokeResp.result_code, &g_hostRevokeResp.resultCode},
         {"resultDesc", &g_revokeResp.result_desc, &g_hostRevokeResp.resultDesc},
         {"merId", &g_revokeResp.mer_id, &g_hostRevokeResp.merId},
         {"merDepId", &g_revokeResp.mer_dep_id, &g_hostRevokeResp.merDepId},
         {"merTermId", &g_revokeResp.mer_term_id, &g_hostRevokeResp.merTermId},
         {"merOrdDate", &g_revokeResp.mer_ord_date, &g_hostRevokeResp.merOrdDate},
         {"merOrdId", &g_revokeResp.mer_ord_id, &g_hostRevokeResp.merOrdId},
         {"ordStat", &g_revokeResp.ord_stat, &g_hostRevokeResp.ordStat},
         {"ordDate", &g_revokeResp.ord_date, &g_hostRevokeResp.ordDate},
         {"ordSeq", &g_revokeResp.ord_seq, &g_hostRevokeResp.ordSeq}},
        {},
        "Send trans_revoke request:",
        "Get trans_revoke response:",
        "撤销订单回复数据解析失败",
        {},
    });

    cases.push_back({
        "trans_refund",
        "/trans_refund",
        {{"ordDate", "20261221"}, {"ordSeq", "S0002"}, {"ordAmt", "3000"}, {"merId", "M01"},
         {"merDepId", "D01"}, {"merTermId", "T01"}, {"merOrdDate", "20261220"},
         {"merOrdId", "O0002"}, {"refundMerOrdDate", "20261221"}, {"refundMerOrdId", "R0002"},
         {"refundAmt", "1000"},
         {"refundOrdDetail", gbk(R"([{"name":"阿莫西林胶囊","num":"1","price":"1000"}])")}},
        true,
        {},
        "refundOrdDetail",
        [](GatewayClient& client, const Members& m) {
            RefundRequest request;
            request.ord_date = m.at("ordDate");
            request.ord_seq = m.at("ordSeq");
            request.ord_amt = m.at("ordAmt");
            request.mer_id = m.at("merId");
            request.mer_dep_id = m.at("merDepId");
            request.mer_term_id = m.at("merTermId");
            request.mer_ord_date = m.at("merOrdDate");
            request.mer_ord_id = m.at("merOrdId");
            request.refund_mer_ord_date = m.at("refundMerOrdDate");
            request.refund_mer_ord_id = m.at("refundMerOrdId");
            request.refund_ord_detail = m.at("refundOrdDetail");
            request.refund_amt = m.at("refundAmt");
            request.reserved = "never sent";
            return client.trans_refund(request, &g_refundResp);
        },
        {{"resultCode", &g_refundResp.result_code, &g_hostRefundResp.resultCode},
         {"resultDesc", &g_refundResp.result_desc, &g_hostRefundResp.resultDesc},
         {"merId", &g_refundResp.mer_id, &g_hostRefundResp.merId},
         {"merDepId", &g_refundResp.mer_dep_id, &g_hostRefundResp.merDepId},
         {"merTermId", &g_refundResp.mer_term_id, &g_hostRefundResp.merTermId},
         {"refundMerOrdId", &g_refundResp.refund_mer_ord_id, &g_hostRefundResp.refundMerOrdId},
         {"refundMerOrdDate", &g_refundResp.refund_mer_ord_date,
          &g_hostRefundResp.refundMerOrdDate},
         {"refundOrdSeq", &g_refundResp.refund_ord_seq, &g_hostRefundResp.refundOrdSeq},
         {"refundOrdDate", &g_refundResp.refund_ord_date, &g_hostRefundResp.refundOrdDate},
         {"refundOrdStat", &g_refundResp.refund_ord_stat, &g_hostRefundResp.refundOrdStat},
         {"refundAmt", &g_refundResp.refund_amt, &g_hostRefundResp.refundAmt}},
        // The paid order's merchant ids have no field and stay out of the check.
        {{"merOrdId", "O0002"}, {"merOrdDate", "20261220"}},
        "Send trans_refund request:",
        "Get trans_refund response:",
        "撤销订单回复数据解析失败",
        {},
    });

    cases.push_back({
        "trans_invoice_check",
        "/invoice_check",
        {{"merId", "M01"}, {"merDepId", "D01"}, {"merTermId", "T01"},
         {"merOrdDate", "20261220"}, {"merOrdId", "O0003"}, {"ordPayType", "01"},
         {"accId", "invoice"}, {"ordDetail", gbk(R"([{"name":"维生素C片","num":"2"}])")},
         {"ordAmt", "880"}, {"addiInfo", gbk("发票备注")}},
        true,
        {"addiInfo"}, // an empty pay type is still sent
        "ordDetail",
        [](GatewayClient& client, const Members& m) {
            InvoiceCheckRequest request;
            request.mer_id = m.at("merId");
            request.mer_dep_id = m.at("merDepId");
            request.mer_term_id = m.at("merTermId");
            request.mer_ord_date = m.at("merOrdDate");
            request.mer_ord_id = m.at("merOrdId");
            request.ord_pay_type = m.at("ordPayType");
            request.acc_id = m.at("accId");
            request.ord_detail = m.at("ordDetail");
            request.ord_amt = m.at("ordAmt");
            request.addi_info = m.at("addiInfo");
            return client.trans_invoice_check(request, &g_invoiceCheckResp);
        },
        {{"resultCode", &g_invoiceCheckResp.result_code, &g_hostInvoiceCheckResp.resultCode},
         {"resultDesc", &g_invoiceCheckResp.result_desc, &g_hostInvoiceCheckResp.resultDesc},
         {"ordId", &g_invoiceCheckResp.ord_id, &g_hostInvoiceCheckResp.ordId},
         {"reqFlag", &g_invoiceCheckResp.req_flag, &g_hostInvoiceCheckResp.reqFlag}},
        {},
        "Send trans_invoice_check request:",
        "Get trans_invoice_check response:",
        "电子发票检查回复数据解析失败",
        // A blank in the MAC label, unlike the application's.
        {"VEMTORA_sign_content_build", "VEMTORA_toBeVerify", "VEMTORA LOCAL_SIGN"},
    });

    cases.push_back({
        "trans_invoice_apply",
        "/invoice_req",
        {{"ordId", "I0004"}, {"mobile", "13800138000"}},
        true,
        {},
        nullptr,
        [](GatewayClient& client, const Members& m) {
            InvoiceApplyRequest request;
            request.ord_id = m.at("ordId");
            request.mobile = m.at("mobile");
            request.spare_1 = "never sent";
            return client.trans_invoice_apply(request, &g_invoiceApplyResp);
        },
        {{"returnInfo", &g_invoiceApplyResp.return_info, &g_hostInvoiceApplyResp.returnInfo},
         {"resultCode", &g_invoiceApplyResp.result_code, &g_hostInvoiceApplyResp.resultCode},
         {"resultDesc", &g_invoiceApplyResp.result_desc, &g_hostInvoiceApplyResp.resultDesc}},
        {},
        "Send trans_invoice_apply request:",
        "Get trans_invoice_apply response:",
        "电子发票检查回复数据解析失败", // the check's text
        kLabelsUnderscoreMac,
    });

    cases.push_back({
        "bonus_check",
        "/bonus_check",
        {{"merId", "M01"}, {"merDepId", "D01"}, {"merTermId", "T01"},
         {"merOrdDate", "20261220"}, {"merOrdId", "O0005"}, {"ordPayType", "02"},
         {"accId", "bonus"}, {"ordDetail", gbk(R"([{"name":"板蓝根颗粒"}])")},
         {"ordAmt", "1500"}, {"addiInfo", "remark"}},
        true,
        {"ordPayType", "addiInfo"},
        "ordDetail",
        [](GatewayClient& client, const Members& m) {
            BonusCheckRequest request;
            request.mer_id = m.at("merId");
            request.mer_dep_id = m.at("merDepId");
            request.mer_term_id = m.at("merTermId");
            request.mer_ord_date = m.at("merOrdDate");
            request.mer_ord_id = m.at("merOrdId");
            request.ord_pay_type = m.at("ordPayType");
            request.acc_id = m.at("accId");
            request.ord_detail = m.at("ordDetail");
            request.ord_amt = m.at("ordAmt");
            request.addi_info = m.at("addiInfo");
            return client.bonus_check(request, &g_bonusCheckResp);
        },
        {{"resultCode", &g_bonusCheckResp.result_code, nullptr},
         {"resultDesc", &g_bonusCheckResp.result_desc, nullptr},
         {"ordId", &g_bonusCheckResp.ord_id, nullptr},
         {"ordSeq", &g_bonusCheckResp.ord_seq, nullptr},
         {"bonusFlag", &g_bonusCheckResp.bonus_flag, nullptr}},
        {{"ordDate", "20261221"}}, // checked, stored nowhere
        "Send bonus_check request:",
        "Get bonus_check response:",
        "订单积分检查回复数据解析失败",
        kLabelsUnderscoreMac,
    });

    cases.push_back({
        "order_bonus",
        "/order_bonus",
        {{"ordDate", "20261220"}, {"ordSeq", "S0006"}, {"userId", "U0006"}},
        false,
        {},
        nullptr,
        [](GatewayClient& client, const Members& m) {
            OrderBonusRequest request;
            request.ord_date = m.at("ordDate");
            request.ord_seq = m.at("ordSeq");
            request.user_id = m.at("userId");
            request.spare_2 = "never sent";
            return client.order_bonus(request, &g_orderBonusResp);
        },
        {{"resultCode", &g_orderBonusResp.result_code, nullptr},
         {"resultDesc", &g_orderBonusResp.result_desc, nullptr}},
        {},
        "Send order_bonus request:",
        "Get order_bonus response:",
        "会员信息获取回复数据解析失败",
        {"sign_content_build", "toBeVerify", "VEMTORA LOCAL_SIGN"},
    });

    cases.push_back({
        "trans_get_membership",
        "/mbr_get_member_info",
        // A typed card text outside ASCII goes in the local code page, unconverted.
        {{"merId", "M01"}, {"accNo", gbk("会员卡0007")}},
        false,
        {},
        nullptr,
        [](GatewayClient& client, const Members& m) {
            MemberRequest request;
            request.mer_id = m.at("merId");
            request.acc_no = m.at("accNo");
            request.spare_1 = "never sent";
            return client.trans_get_membership(request, &g_memberInfoResp);
        },
        {{"resultCode", &g_memberInfoResp.result_code, nullptr},
         {"resultDesc", &g_memberInfoResp.result_desc, nullptr},
         {"memberInfo", &g_memberInfoResp.member_info, nullptr},
         {"userId", &g_memberInfoResp.user_id, nullptr},
         {"memberRealName", &g_memberInfoResp.member_real_name, nullptr}},
        {},
        "Send trans_get_membership request:",
        "Get trans_get_membership response:",
        "会员信息获取回复数据解析失败",
        {"sign_content_build", "toBeVerify", "VEMTORA LOCAL_SIGN"},
    });

    cases.push_back({
        "trans_check_smscode_membership",
        "/mbr_send_sms_code",
        {{"merId", "M01"}, {"accNo", "13800138000"}},
        false,
        {},
        nullptr,
        [](GatewayClient& client, const Members& m) {
            MemberRequest request;
            request.mer_id = m.at("merId");
            request.acc_no = m.at("accNo");
            return client.trans_check_smscode_membership(request, &g_smsCodeResp);
        },
        {{"resultCode", &g_smsCodeResp.result_code, nullptr},
         {"resultDesc", &g_smsCodeResp.result_desc, nullptr}},
        {},
        "Send trans_check_smscode_membership request:",
        "Get trans_check_smscode_membership response:",
        "会员卡获取短信回复数据解析失败",
        {"sign_content_build", "toBeVerify", "VEMTORA LOCAL_SIGN"},
    });

    cases.push_back({
        "wanda_check_cert",
        "/wanda_check_cert",
        // The holder name reaches the server in UTF-8; the record holds it in GBK.
        {{"certType", "01"}, {"certNo", "110101199003071234"}, {"name", "张三"}},
        true,
        {"name"},
        nullptr,
        [](GatewayClient& client, const Members& m) {
            CertCheckRequest request;
            request.cert_type = m.at("certType");
            request.cert_no = m.at("certNo");
            request.name = utf8_to_gbk(m.at("name"));
            return client.wanda_check_cert(request, &g_certCheckResp);
        },
        {{"resultCode", &g_certCheckResp.result_code, nullptr},
         {"resultDesc", &g_certCheckResp.result_desc, nullptr},
         {"isShangbaoNo", &g_certCheckResp.is_shangbao_no, nullptr},
         {"shangbaoNo", &g_certCheckResp.shangbao_no, nullptr}},
        {},
        "Send wanda_check_cert request:",
        "Get wanda_check_cert response:",
        "撤销订单回复数据解析失败", // the revoke operation's text
        {},
        {"shangbaoNo"},
    });
    return cases;
}

std::string random_hex(size_t bytes) {
    static std::mt19937_64 generator{std::random_device{}()};
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < bytes; ++i) {
        unsigned value = static_cast<unsigned>(generator() & 0xff);
        text += kDigits[value >> 4];
        text += kDigits[value & 0xf];
    }
    return text;
}

// Triple-DES keys as the sign-in hands them out: Base64 of 24 bytes, made per run.
std::string random_des3_key() {
    std::string bytes;
    for (char c : random_hex(24)) {
        bytes += static_cast<char>(c ^ 0x5a);
    }
    return base64_encode(bytes);
}

// What the log file gained since the object was made. Tests of other programs may write
// to the same file at the same time, so entries are looked up by content, never by count.
class LogTail {
public:
    LogTail() : path_(log_dir() + "/" + log_file_name()) {
        struct stat info {};
        start_ = stat(path_.c_str(), &info) == 0 ? info.st_size : 0;
    }

    std::string text() const {
        std::ifstream file(path_, std::ios::binary);
        file.seekg(start_);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

private:
    std::string path_;
    off_t start_ = 0;
};

// One logged entry as it stands in the file: after the time stamp, the level text, a blank
// and the message, every line break as CR LF.
std::string entry(const std::string& level, const std::string& message) {
    std::string text = ":  " + level + " ";
    for (char c : message) {
        if (c == '\n') {
            text += '\r';
        }
        text += c;
    }
    return text + "\r\n";
}

size_t count_of(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// A text as log lines show it: the values of the masked members (unique in the text) with
// all but their last four characters starred.
std::string as_logged(std::string text, const std::set<std::string>& masked,
                      const Members& values) {
    for (const std::string& name : masked) {
        const std::string& value = values.at(name);
        std::string shown = std::string(value.size() - 4, '*') + value.substr(value.size() - 4);
        for (size_t at = text.find(value); at != std::string::npos; at = text.find(value, at)) {
            text.replace(at, value.size(), shown);
            at += shown.size();
        }
    }
    return text;
}

// The server's reply check pairs, from the sign string it recorded (ASCII values only).
Members pairs_of(const std::string& sign_string) {
    Members pairs;
    std::stringstream stream(sign_string);
    std::string pair;
    while (std::getline(stream, pair, '&')) {
        size_t equals = pair.find('=');
        pairs[pair.substr(0, equals)] = equals == std::string::npos ? "" : pair.substr(equals + 1);
    }
    return pairs;
}

class AfterPaymentOps : public ::testing::TestWithParam<OperationCase> {
protected:
    static void SetUpTestSuite() { server_ = new fakegw::FakeGateway(); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override {
        server_->reset();
        keys_.mac_key = "mac" + random_hex(8);
        keys_.pin_key = random_des3_key();
        keys_.secret_key = random_des3_key();
        keys_.token = "tok" + random_hex(8);
        server_->set_keys(keys_);
        client_.config.sign_type = "YES";
        client_.config.version_id = "2.1.0";
        client_.config.server_url = server_->http_url();
        client_.token = keys_.token;
        client_.mac_key = keys_.mac_key;
        client_.pin_key = keys_.pin_key;
        client_.secret_key = keys_.secret_key;
        // No digits: a reply that does not parse shows every run of six digits masked.
        marker_ = "x";
        for (char c : random_hex(6)) {
            marker_ += c >= '0' && c <= '9' ? static_cast<char>('g' + (c - '0')) : c;
        }
    }

    const OperationCase& op() const { return GetParam(); }
    int run(const Members& members) { return op().run(client_, members); }
    int run() { return run(op().sent); }

    // Every field the operation writes, in its reply record and its host answer record.
    void fill_records(const std::string& value) {
        for (const Stored& s : op().stored) {
            *s.field = value;
            if (s.host) {
                *s.host = value;
            }
        }
    }
    // members: the stored ones that must hold a value; every other stored field is empty.
    void expect_records(const Members& members) {
        for (const Stored& s : op().stored) {
            auto found = members.find(s.member);
            std::string expected = found == members.end() ? "" : found->second;
            EXPECT_EQ(*s.field, expected) << "reply field of " << s.member;
            if (s.host) {
                EXPECT_EQ(s.host->str(), expected) << "host answer field of " << s.member;
            }
        }
    }
    void expect_records_hold(const std::string& value) {
        Members all;
        for (const Stored& s : op().stored) {
            all[s.member] = value;
        }
        expect_records(all);
    }

    // A "0000" reply with every member the operation stores or checks, ASCII values that
    // carry this test's marker; its UTF-8 members as they are stored.
    fakegw::Reply full_reply(Members* stored_values) {
        fakegw::Reply reply;
        reply.replace_all().set("signType", "YES");
        for (const Stored& s : op().stored) {
            std::string value = std::string(s.member) + "-" + marker_;
            if (std::string(s.member) == "resultCode") {
                value = "0000";
            }
            reply.set(s.member, value);
            (*stored_values)[s.member] = value;
        }
        for (const auto& extra : op().unstored_reply) {
            reply.set(extra.first, extra.second);
        }
        return reply;
    }

    static fakegw::FakeGateway* server_;
    fakegw::Keys keys_;
    GatewayClient client_;
    std::string marker_;
};

fakegw::FakeGateway* AfterPaymentOps::server_ = nullptr;

// The server receives exactly the record's members with the client's token and sign type,
// the version only where the operation sends one, and a MAC it verifies.
TEST_P(AfterPaymentOps, RequestCarriesExactlyItsMembers) {
    ASSERT_EQ(run(), 1);
    fakegw::RecordedRequest request = server_->last_request(op().path);
    EXPECT_TRUE(request.verified) << request.verify_error;
    EXPECT_TRUE(request.token_matches);
    EXPECT_TRUE(request.layout_ok) << request.layout_error;

    Members expected = op().sent;
    expected["token"] = keys_.token;
    expected["signType"] = "YES";
    if (op().sends_version) {
        expected["versionId"] = "2.1.0";
    }
    std::set<std::string> received;
    for (const auto& member : request.members) {
        if (member.first != "signContent") {
            received.insert(member.first);
        }
    }
    std::set<std::string> expected_names;
    for (const auto& member : expected) {
        expected_names.insert(member.first);
        EXPECT_EQ(request.plain(member.first), member.second) << member.first;
    }
    EXPECT_EQ(received, expected_names);
    EXPECT_EQ(request.has("versionId"), op().sends_version);
    EXPECT_TRUE(request.non_string_members.empty());
    if (op().detail) {
        EXPECT_NE(request.member(op().detail), op().sent.at(op().detail)) << "not encrypted";
    }
}

// An empty record field is sent as an empty member, except the operation's optional ones,
// which are left out; an empty detail is still encrypted, to one cipher block.
TEST_P(AfterPaymentOps, EmptyFieldsAreSentOrLeftOut) {
    Members empty = op().sent;
    for (auto& member : empty) {
        member.second.clear();
    }
    ASSERT_EQ(run(empty), 1);
    fakegw::RecordedRequest request = server_->last_request(op().path);
    EXPECT_TRUE(request.verified) << request.verify_error;
    for (const auto& member : empty) {
        SCOPED_TRACE(member.first);
        if (op().optional.count(member.first)) {
            EXPECT_FALSE(request.has(member.first));
        } else if (op().detail && member.first == op().detail) {
            EXPECT_EQ(request.member(member.first).size(), 12u);
            EXPECT_EQ(request.plain(member.first), "");
        } else {
            EXPECT_TRUE(request.has(member.first));
            EXPECT_EQ(request.member(member.first), "");
        }
    }
}

// With a sign type other than exactly "YES" the detail goes as it is, and no reply is
// checked: a "0000" reply with a wrong MAC is stored.
TEST_P(AfterPaymentOps, OtherSignTypeSendsPlainAndChecksNothing) {
    client_.config.sign_type = "yes";
    Members values;
    server_->push_reply(op().path, full_reply(&values).sign_value("WRONG" + marker_));
    fill_records("stale");
    ASSERT_EQ(run(), 1);
    fakegw::RecordedRequest request = server_->last_request(op().path);
    EXPECT_TRUE(request.verified) << request.verify_error;
    EXPECT_EQ(request.member("signType"), "yes");
    if (op().detail) {
        EXPECT_EQ(request.member(op().detail), op().sent.at(op().detail));
    }
    expect_records(values);
}

// A "0000" reply with every member: each stored member lands in its field (converted to the
// local code page) and in the host answer record.
TEST_P(AfterPaymentOps, SuccessReplyFillsEveryField) {
    Members values;
    fakegw::Reply reply = full_reply(&values);
    reply.set("resultDesc", "成功 " + marker_);
    values["resultDesc"] = gbk("成功 ") + marker_;
    server_->push_reply(op().path, reply);
    fill_records("stale");
    ASSERT_EQ(run(), 1);
    expect_records(values);
}

// The whole-reply rule: whatever the result code, a member the reply lacks, or sends as
// another JSON type, empties its field. A "0000" reply with no more than the result passes
// the check, so the check members are the server's, "always" and "when not empty" alike.
TEST_P(AfterPaymentOps, MissingMembersEmptyTheirFields) {
    struct Row {
        const char* name;
        const char* code;
        bool as_numbers; // the other members as JSON numbers instead of absent
    };
    const Row rows[] = {
        {"error reply", "1001", false},
        {"success reply with the result only", "0000", false},
        {"success reply with numbers", "0000", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fakegw::Reply reply;
        reply.replace_all().set("resultCode", row.code).set("resultDesc", "失败");
        if (row.as_numbers) {
            for (const Stored& s : op().stored) {
                const std::string member = s.member;
                if (member != "resultCode" && member != "resultDesc") {
                    reply.set_value(member, Json::Value(7));
                }
            }
        }
        server_->push_reply(op().path, reply);
        fill_records("stale");
        ASSERT_EQ(run(), 1);
        expect_records({{"resultCode", row.code}, {"resultDesc", gbk("失败")}});
    }
}

// A "0000" reply whose MAC does not match gives 0 and touches nothing; the mismatch line
// names what came and what the client computed.
TEST_P(AfterPaymentOps, WrongMacOnSuccessTouchesNothing) {
    Members values;
    server_->push_reply(op().path, full_reply(&values).sign_value("WRONG" + marker_));
    server_->push_reply(op().path, full_reply(&values).sign(fakegw::SignMode::kOmit));
    server_->push_reply(op().path, full_reply(&values).sign(fakegw::SignMode::kNumber));
    server_->push_reply(op().path, full_reply(&values).sign(fakegw::SignMode::kOtherKey));
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        fill_records("stale");
        LogTail log;
        EXPECT_EQ(run(), 0);
        expect_records_hold("stale");
        if (i == 0) {
            fakegw::RecordedRequest request = server_->last_request(op().path);
            std::string local = fakegw::FakeGateway::mac(request.reply_sign_string, keys_.mac_key);
            std::string line = gbk("查询接口本地验签失败") + ": remote WRONG" + marker_ +
                               " VS local " + local;
            EXPECT_EQ(count_of(log.text(), entry("VEMTORA_LOG_ERROR", line)), 1u) << log.text();
        }
    }
}

// A reply with another result code is accepted without a check, however it is signed.
TEST_P(AfterPaymentOps, ErrorReplyIsNotChecked) {
    Members values;
    fakegw::Reply reply = full_reply(&values);
    reply.set("resultCode", "1001").sign_value("WRONG" + marker_);
    values["resultCode"] = "1001";
    server_->push_reply(op().path, reply);
    fill_records("stale");
    ASSERT_EQ(run(), 1);
    expect_records(values);

    // A result code that is no string counts as empty: no check either.
    fakegw::Reply number_code;
    number_code.replace_all().set_value("resultCode", Json::Value(0)).set("resultDesc", "d");
    number_code.sign_value("WRONG");
    server_->push_reply(op().path, number_code);
    fill_records("stale");
    ASSERT_EQ(run(), 1);
    expect_records({{"resultDesc", "d"}});
}

// A failed post or a reply that does not parse gives 0 and leaves the records as they were;
// the parse failure is logged with the operation's own text after its receive line.
TEST_P(AfterPaymentOps, FailedExchangeTouchesNothing) {
    const std::string body = "not json " + marker_;
    server_->push_reply(op().path, fakegw::Reply::raw(body));
    fill_records("preset");
    LogTail log;
    EXPECT_EQ(run(), 0);
    expect_records_hold("preset");
    std::string text = log.text();
    size_t received = text.find(entry("VEMTORA_LOG_INFO", op().receive_text + body));
    ASSERT_NE(received, std::string::npos) << text;
    EXPECT_NE(text.find(entry("VEMTORA_LOG_ERROR", gbk(op().parse_failure)), received),
              std::string::npos)
        << text;
    EXPECT_NE(text.rfind(std::string(":  VEMTORA_LOG_INFO ") + op().send_text + "{", received),
              std::string::npos)
        << text;

    client_.config.server_url = "http://127.0.0.1:1"; // nothing listens there
    EXPECT_EQ(run(), 0);
    expect_records_hold("preset");
}

// The log lines of a reply that passes its check: receive line, then the check lines of the
// operation, with its own level texts.
TEST_P(AfterPaymentOps, CheckLogLines) {
    Members values;
    server_->push_reply(op().path, full_reply(&values));
    LogTail log;
    ASSERT_EQ(run(), 1);
    fakegw::RecordedRequest request = server_->last_request(op().path);
    const std::string& sign_string = request.reply_sign_string;
    std::string local = fakegw::FakeGateway::mac(sign_string, keys_.mac_key);
    auto logged = [&](const std::string& text) { return as_logged(text, op().masked, values); };
    const std::string logged_sign_string = logged(sign_string);

    // A reply with secret members shows as its masked reading, written out again.
    std::string reply_shown = request.reply_body;
    if (!op().masked.empty()) {
        Json::Value parsed;
        ASSERT_TRUE(json_parse(reply_shown, parsed));
        std::map<std::string, std::string> members;
        for (const std::string& name : parsed.getMemberNames()) {
            ASSERT_TRUE(parsed[name].isString()) << name;
            members[name] = parsed[name].asString();
        }
        reply_shown = fakegw::FakeGateway::styled_body(members);
    }
    std::vector<std::string> expected = {
        entry("VEMTORA_LOG_INFO", op().receive_text + logged(reply_shown))};
    const auto& labels = op().check_labels;
    if (!labels.empty()) {
        expected.push_back(
            entry(labels[0], logged(fakegw::FakeGateway::styled_body(pairs_of(sign_string)))));
        expected.push_back(entry(labels[1], logged_sign_string));
    }
    expected.push_back(entry("VEMTORA_LOG_INFO", logged_sign_string));
    if (!labels.empty()) {
        expected.push_back(entry(labels[2], local));
    }

    std::string text = log.text();
    size_t at = 0;
    for (const std::string& line : expected) {
        at = text.find(line, at);
        ASSERT_NE(at, std::string::npos) << "missing or out of order: " << line << "\nin\n"
                                         << text;
        at += line.size();
    }
    // Nothing else logs the sign string or the local MAC (which the receive line carries as
    // the reply's "signContent").
    EXPECT_EQ(count_of(text, logged_sign_string + "\r\n"), labels.empty() ? 1u : 2u);
    EXPECT_EQ(count_of(text, local), labels.empty() ? 1u : 2u);
}

INSTANTIATE_TEST_SUITE_P(Operations, AfterPaymentOps, ::testing::ValuesIn(operation_cases()),
                         [](const ::testing::TestParamInfo<OperationCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
