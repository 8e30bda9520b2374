// The service object: its setters and the server operations it wraps for the dialogs,
// against the test gateway server; the merchant test and the sign-in reuse test.

#include <gtest/gtest.h>

#include "gateway/gateway.h"
#include "service/softpos_interface.h"
#include "tests/gateway/payment_ops/payment_ops_support.h"

namespace {

using payops_test::PaymentOpsTest;

// The pay and on-site tests compare requests with these values member by member. The remark here
// differs from the one the on-site test passes, so that test can tell which of the two was sent.
PayOrder test_order() {
    PayOrder order;
    order.merId = "M0001";
    order.merDepId = "D0001";
    order.merTermId = "T0001";
    order.merOrdDate = "20261226";
    order.merOrdId = "ORD-42";
    order.ordDetail = "[{\"itemId\":\"1\"}]";
    order.ordAmt = "1205";
    order.addiInfo = "remark of the order";
    return order;
}

// The name and logo are built from the id, so "0042" gives "gate 0042" and two gates never share
// them. The check rule and the last member are the same for each gate.
GateInfo test_gate(const char* id) {
    return GateInfo{id, "gate " + std::string(id), "http://logo/" + std::string(id),
                    "^[0-9]{18}$", "01"};
}

// The base SetUp has to run first. The gateway "0007" and the account number set afterwards are
// what the pay test expects in its request without setting them itself.
class ServiceObject : public PaymentOpsTest {
protected:
    void SetUp() override {
        PaymentOpsTest::SetUp();
        service_.set_gateway(test_gate("0007"));
        service_.set_acc_id("134567890123456789");
    }
    // Nothing listens on port 1 of the loopback: the request fails at once.
    void point_at_nothing() { g_gatewayClient.config.server_url = "http://127.0.0.1:1"; }

    SoftposInterface service_;
};

TEST_F(ServiceObject, SetGatewayKeepsACopyAndItsGateId) {
    GateInfo gate = test_gate("0042");
    service_.set_gateway(gate);
    // If the service held a reference to the caller's gate instead of a copy, this change would
    // show up in get_gateway() below.
    gate.gate_name = "changed after the call";
    GateInfo got = service_.get_gateway();
    EXPECT_EQ("0042", got.gate_id);
    EXPECT_EQ("gate 0042", got.gate_name);
    EXPECT_EQ("^[0-9]{18}$", got.gate_check_rule);
    // gate_id is a field of its own beside the stored gateway, and set_gateway() has to update
    // both.
    EXPECT_EQ("0042", service_.gate_id);
}

TEST_F(ServiceObject, PaySendsTheOrderWithGatewayAccountCodeAndPassword) {
    service_.set_pay_password("654321");
    ASSERT_EQ(1, service_.pay(test_order()));
    // gateId and accId come from SetUp, payPwd from the call above and the order members from
    // test_order(). The test passes no signType, token or versionId, so the request must get these
    // on its way out.
    payops_test::expect_request_members(gateway().last_request("/pay"),
                                        {{"merId", "M0001"},
                                         {"merDepId", "D0001"},
                                         {"merTermId", "T0001"},
                                         {"merOrdDate", "20261226"},
                                         {"merOrdId", "ORD-42"},
                                         {"gateId", "0007"},
                                         {"accId", "134567890123456789"},
                                         {"payPwd", "654321"},
                                         {"ordDetail", "[{\"itemId\":\"1\"}]"},
                                         {"ordAmt", "1205"},
                                         {"addiInfo", "remark of the order"},
                                         {"signType", "YES"},
                                         {"token", "TOKEN-payops"},
                                         {"versionId", payops_test::kVersionId}});
    EXPECT_EQ("0000", g_payResp.result_code);
}

TEST_F(ServiceObject, FailedRequestsReturn0AndLeaveTheReplies) {
    // This must come before the first call, because the address is read from the shared client
    // configuration. Each operation then has to report 0 and leave the global reply records at
    // their presets.
    point_at_nothing();
    EXPECT_EQ(0, service_.pay(test_order()));
    EXPECT_EQ(0, service_.trans_query(QueryRequest{"20261226", "T0001", "M0001", "D0001", "O"}));
    std::string mobile = "13800000000";
    std::string remark = "r";
    EXPECT_EQ(0, service_.pay_onsite(test_order(), mobile, remark));
    payops_test::expect_all_records_preset();
}

TEST_F(ServiceObject, QuerySendsTheRequestItIsHanded) {
    // The members are positional: date, terminal, merchant, department, order id. T9, D9 and ORD-9
    // differ from the values in test_order(), so a query filled from anywhere but this argument
    // would fail the checks.
    ASSERT_EQ(1, service_.trans_query(QueryRequest{"20261226", "T9", "M0001", "D9", "ORD-9"}));
    fakegw::RecordedRequest query = gateway().last_request("/trans_query");
    EXPECT_TRUE(query.verified) << query.verify_error;
    EXPECT_EQ("ORD-9", query.plain("merOrdId"));
    EXPECT_EQ("T9", query.plain("merTermId"));
    EXPECT_EQ("D9", query.plain("merDepId"));
    EXPECT_EQ("0000", g_queryResp.result_code);
}

TEST_F(ServiceObject, OnsiteOrderCarriesTheDialogsRemarkNotTheOrders) {
    std::string mobile = "13800000000";
    std::string remark = "typed on site";
    ASSERT_EQ(1, service_.pay_onsite(test_order(), mobile, remark));
    // back() is the request recorded last, so no other call to the server may come between
    // pay_onsite() and this line.
    fakegw::RecordedRequest onsite = gateway().requests().back();
    EXPECT_TRUE(onsite.verified) << onsite.verify_error;
    EXPECT_EQ("13800000000", onsite.plain("mobile"));
    EXPECT_EQ("typed on site", onsite.plain("addiInfo"));
    EXPECT_EQ("ORD-42", onsite.plain("merOrdId"));
}

TEST_F(ServiceObject, CertificateCheckSendsTheSharedRequest) {
    // wanda_check_cert() takes no arguments and reads this global, so it must be filled before the
    // call.
    g_certCheckReq = CertCheckRequest{"01", "110101199001011234", ""};
    ASSERT_EQ(1, service_.wanda_check_cert());
    fakegw::RecordedRequest cert = gateway().requests().back();
    EXPECT_TRUE(cert.verified) << cert.verify_error;
    EXPECT_EQ("110101199001011234", cert.plain("certNo"));
    EXPECT_EQ("0000", g_certCheckResp.result_code);
}

TEST(ServiceObjectConfig, EmptyNameKeepsThePreviousNames) {
    SoftposInterface service;
    service.local_ini_name = "a.ini";
    service.config_dir = "dir";
    service.service_ini_name = "b.ini";
    // Each call leaves a different argument empty. All three must be checked before any is stored:
    // otherwise the third call would already have replaced the first two names with "x" and "y"
    // when it returned 0.
    EXPECT_EQ(0, service.set_config("", "x", "y"));
    EXPECT_EQ(0, service.set_config("x", "", "y"));
    EXPECT_EQ(0, service.set_config("x", "y", ""));
    EXPECT_EQ("a.ini", service.local_ini_name);
    EXPECT_EQ("dir", service.config_dir);
    EXPECT_EQ("b.ini", service.service_ini_name);
}

TEST(ServiceObjectMerchants, OnlyAnExactConfiguredIdCounts) {
    // The near misses matter most: "M1 " shows that blanks are not trimmed, and "M1" against "M10"
    // that a prefix does not match. An empty id is no match for an empty list either.
    struct Row {
        const char* name;
        std::vector<std::string> configured;
        const char* mer_id;
        bool expected;
    } rows[] = {
        {"first of two", {"M1", "M2"}, "M1", true},
        {"second of two", {"M1", "M2"}, "M2", true},
        {"unknown", {"M1", "M2"}, "M3", false},
        {"trailing blank", {"M1"}, "M1 ", false},
        {"prefix only", {"M10"}, "M1", false},
        {"empty list", {}, "M1", false},
        {"empty id, empty list", {}, "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ClientConfig config;
        config.mer_ids = row.configured;
        EXPECT_EQ(row.expected, SoftposInterface::is_configured_merchant(config, row.mer_id));
    }
}

// Local noon of a date, as the reuse test's clock.
std::time_t local_noon(int year, int month, int day) {
    std::tm t{};
    // tm counts years from 1900 and months from 0, so 2026-12-26 becomes 126, 11, 26.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = 12;
    // A negative value lets mktime work out whether daylight saving applies. Noon leaves enough
    // room that a shift of an hour cannot move the date.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

TEST(SignInReuse, OnlyTomorrowsLocalDateOf14CharactersIsReused) {
    const std::time_t now = local_noon(2026, 12, 26);
    // The rows with 13 and 15 characters start with tomorrow's date, so only their length can
    // reject them. "2026-2-7000000" has the right length of 14 and must fail on its date part.
    struct Row {
        const char* name;
        const char* invalid_time;
        bool expected;
    } rows[] = {
        {"tomorrow, any time of day", "20261227235959", true},
        {"tomorrow at midnight", "20261227000000", true},
        {"today", "20261226235959", false},
        {"the day after tomorrow", "20261228000000", false},
        {"yesterday", "20261225000000", false},
        {"13 characters", "2026122700000", false},
        {"15 characters", "202612270000000", false},
        {"empty (no sign-in yet)", "", false},
        {"tomorrow's day in another month", "20261127000000", false},
        {"not digits", "2026-2-7000000", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.expected, is_sign_in_reusable(row.invalid_time, now));
    }
}

TEST(SignInReuse, NewYearsEveReusesTheFirstOfJanuary) {
    const std::time_t new_years_eve = local_noon(2026, 12, 31);
    // Tomorrow has to carry into the next month and year. 20260101 has the right day in the wrong
    // year, and 20261232 is what adding one to the day digits alone would give.
    EXPECT_TRUE(is_sign_in_reusable("20270101080000", new_years_eve));
    EXPECT_FALSE(is_sign_in_reusable("20260101080000", new_years_eve));
    EXPECT_FALSE(is_sign_in_reusable("20261232080000", new_years_eve));
}

TEST(SignInReuse, TheServiceObjectTakesAnInjectedClock) {
    SoftposInterface service;
    service.set_clock([] { return std::time_t{12345}; });
    EXPECT_EQ(12345, service.now());
    // A null clock brings back the default one. 12345 seconds is under four hours after the start
    // of 1970, so any real reading is greater.
    service.set_clock(nullptr);
    EXPECT_GT(service.now(), 12345);
}

} // namespace
