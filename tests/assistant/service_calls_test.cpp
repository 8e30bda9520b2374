// The three service calls against the assistant service double: signatures, headers, every
// answer shape, and what the log holds.
#include <gtest/gtest.h>

#include <chrono>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "assistant/assistant.h"
#include "gateway/crypto.h"
#include "gateway/gateway.h"
#include "tests/assistant/assistant_support.h"
#include "tests/fakes/assistant/fake_assistant.h"
#include "tests/service/program_run.h"

namespace {

using assist_test::gbk;
using fakeassist::Answer;
using fakeassist::AssistRequest;

// Fixture for tests that drive the process-wide AssistantSession against a FakeAssistant. The
// session outlives each test, so start() renews it together with the double. Every test enters its
// own folder with RUN_IN_OWN_FOLDER() first and calls start() after that.
class ServiceCallsTest : public ::testing::Test {
protected:
    // May be called again within a test, as the client key rows do. The new double is built before
    // the old one is destroyed. The log is cleared last, so that nothing logged during the
    // installation or the session's renewal can satisfy a later search.
    void start(const assist_test::Installation& installation = {}) {
        service_ = std::make_unique<fakeassist::FakeAssistant>();
        assist_test::install(*service_, installation);
        assist_test::fresh_session();
        assist_test::clear_log();
    }
    AssistantSession& session() { return AssistantSession::instance(); }
    // EXPECT rather than ASSERT, because an ASSERT cannot be used in a function that returns a
    // value. With no request recorded, a default AssistRequest goes back, so the caller's checks
    // fail normally instead of front() being called on an empty vector. With several, the failure
    // is recorded and the first is returned.
    AssistRequest only_request(const std::string& operation) {
        std::vector<AssistRequest> got = service_->requests(operation);
        EXPECT_EQ(got.size(), 1u);
        return got.empty() ? AssistRequest() : got.front();
    }
    // Neither the client key nor the password in clear: in no line of the log.
    void expect_no_secrets(const std::string& password) {
        // Needs a live service_, since the key to look for comes from the double. It cannot be
        // used once a test has reset service_.
        std::string log = assist_test::log_text();
        EXPECT_EQ(log.find(service_->client_key()), std::string::npos) << log;
        // find("") returns 0 and never npos, so an empty password would make the check fail on
        // every log.
        if (!password.empty()) {
            EXPECT_EQ(log.find(password), std::string::npos) << log;
        }
    }

    // Null until start() runs. Destroying it is how a test makes the service unreachable.
    std::unique_ptr<fakeassist::FakeAssistant> service_;
};

TEST_F(ServiceCallsTest, EachCallIsSignedWithTheClientKeyAndCarriesTheClientsHeaders) {
    RUN_IN_OWN_FOLDER();
    start();
    // Only the login gets a scripted answer here. The two QR-code calls rely on what the double
    // answers by itself and must still return 1.
    service_->push("loginByAcc", {Answer().set("resultCode", "0000").set("merId", "M0001")});
    EXPECT_EQ(session().getBarcodeUrl4spos(), 1);
    EXPECT_EQ(session().getLoginInfo4spos("QR7"), 1);
    EXPECT_EQ(session().loginByAcc("M0001cashier", "secret-pw"), 1);

    // The expected names are listed in the order in which request.members is iterated, which is
    // alphabetical here. A member added to a call has to be put at its place in that order.
    struct Row {
        const char* operation;
        std::vector<std::string> members;
    } rows[] = {
        {"getBarcodeUrl4spos", {"rand", "signContent", "timestamp"}},
        {"getLoginInfo4spos", {"code", "signContent"}},
        {"loginByAcc", {"pwd", "signContent", "userId", "userType"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.operation);
        AssistRequest request = only_request(row.operation);
        EXPECT_TRUE(request.verified) << request.verify_error << "\n" << request.body;
        EXPECT_EQ(request.target, std::string("/") + row.operation);
        std::vector<std::string> names;
        for (const auto& member : request.members) {
            names.push_back(member.first);
        }
        // Compares the whole list, so a surplus member fails the test just as a missing one does.
        EXPECT_EQ(names, row.members);
        // the sign string is all but signContent; the key never travels
        EXPECT_EQ(request.body.find(service_->client_key()), std::string::npos);
    }
    AssistRequest barcode = only_request("getBarcodeUrl4spos");
    // Checked as text, so a small number must keep its leading zeros: 42 has to travel as 000042.
    EXPECT_EQ(barcode.member("rand").size(), 6u);
    EXPECT_EQ(barcode.member("rand").find_first_not_of("0123456789"), std::string::npos);
    // Fourteen characters stand for the second, followed by one to three for the milliseconds,
    // which are not padded. That gives 15 characters for 7 ms and 17 for 999 ms.
    EXPECT_GE(barcode.member("timestamp").size(), 15u);
    EXPECT_LE(barcode.member("timestamp").size(), 17u);
    EXPECT_EQ(only_request("getLoginInfo4spos").member("code"), "QR7");
    AssistRequest login = only_request("loginByAcc");
    EXPECT_EQ(login.member("userType"), "DEP");
    EXPECT_EQ(login.member("userId"), "M0001cashier");
    EXPECT_EQ(login.member("pwd"), "secret-pw");
    expect_no_secrets("secret-pw");
}

TEST_F(ServiceCallsTest, AGbkPasswordArrivesAsGbkBytesAndIsMaskedInTheLog) {
    RUN_IN_OWN_FOLDER();
    start();
    // Mixes double-byte and ASCII characters: four of two bytes and two of one, ten bytes in GBK.
    // The mask expected in the log has six asterisks all the same, so it does not give away the
    // length.
    const std::string password = gbk("密码１２ab");
    service_->push("loginByAcc", {Answer().set("resultCode", "0000")});
    EXPECT_EQ(session().loginByAcc("M0001" + gbk("收银员"), password), 1);
    AssistRequest request = only_request("loginByAcc");
    EXPECT_TRUE(request.verified) << request.verify_error;
    EXPECT_EQ(request.member("pwd"), password);
    EXPECT_EQ(request.member("userId"), "M0001" + gbk("收银员"));
    std::string log = assist_test::log_text();
    EXPECT_NE(log.find("ASSIST_LOG_INFO Send doLogin request:"), std::string::npos) << log;
    EXPECT_NE(log.find("ASSIST_LOG_INFO Get doLogin response:"), std::string::npos) << log;
    // The sign string is matched up to its line end, which shows that signContent is not part of
    // it and that the user id is logged in clear, as GBK bytes.
    EXPECT_NE(log.find("ASSIST_LOG_INFO toStyledString pwd=******&userId=M0001" + gbk("收银员") +
                       "&userType=DEP\r\n"),
              std::string::npos)
        << log;
    // The password appears in two logged forms, the sign string above and the JSON text here, and
    // each must be masked.
    EXPECT_NE(log.find("\"pwd\" : \"******\""), std::string::npos) << log;
    expect_no_secrets(password);
}

// The answer's line masks as the library's lines do: an answer that echoes the password or
// carries a token, also under an escaped name, shows neither.
TEST_F(ServiceCallsTest, TheAnswersLineMasksItsSecrets) {
    RUN_IN_OWN_FOLDER();
    start();
    service_->push("loginByAcc", {Answer::raw(R"({"resultCode":"0000","p\u0077d":"secret-pw",)"
                                              R"("tok\u0065n":"T0123456789abcdef"})")});
    EXPECT_EQ(session().loginByAcc("M0001", "secret-pw"), 1);
    std::string log = assist_test::log_text();
    EXPECT_NE(log.find("ASSIST_LOG_INFO Get doLogin response:"), std::string::npos) << log;
    // The name is expected unescaped, so masking has to work on the decoded member name.
    EXPECT_NE(log.find("\"token\" : \"******\""), std::string::npos) << log;
    EXPECT_EQ(log.find("T0123456789abcdef"), std::string::npos) << log;
    expect_no_secrets("secret-pw");
}

// A nonce seeded with the clock repeats within its second: two QR-code requests of the same
// second must still carry their own digits.
TEST_F(ServiceCallsTest, TwoBarcodeRequestsWithinOneSecondCarryTheirOwnRand) {
    RUN_IN_OWN_FOLDER();
    start();
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Drops the requests of the previous attempt; otherwise the count below would be four on
        // the second round.
        service_->clear();
        EXPECT_EQ(session().getBarcodeUrl4spos(), 1);
        EXPECT_EQ(session().getBarcodeUrl4spos(), 1);
        std::vector<AssistRequest> got = service_->requests("getBarcodeUrl4spos");
        ASSERT_EQ(got.size(), 2u);
        std::string first = got[0].member("timestamp"), second = got[1].member("timestamp");
        // The first 14 characters identify the second. Only a pair that shares them can show that
        // the digits do not depend on the clock's second alone.
        if (first.substr(0, 14) != second.substr(0, 14)) {
            continue; // the second turned between them: try again
        }
        for (const AssistRequest& request : got) {
            EXPECT_TRUE(request.verified) << request.verify_error;
            EXPECT_EQ(request.member("rand").size(), 6u);
            EXPECT_EQ(request.member("rand").find_first_not_of("0123456789"), std::string::npos);
        }
        // one chance in a million of a false failure
        EXPECT_NE(got[0].member("rand"), got[1].member("rand"));
        return;
    }
    // Reached only when all five pairs straddled a change of second, so the test cannot pass
    // without having compared a pair.
    FAIL() << "no two requests fell within one second";
}

TEST_F(ServiceCallsTest, TheLogHoldsEachExchangeInOrder) {
    RUN_IN_OWN_FOLDER();
    start();
    session().getBarcodeUrl4spos();
    std::string log = assist_test::log_text();
    size_t send = log.find("ASSIST_LOG_INFO Send getBarcodeUrl4spos request:{");
    size_t sign = log.find("ASSIST_LOG_INFO toStyledString rand=");
    size_t get = log.find("ASSIST_LOG_INFO Get getBarcodeUrl4spos response:{");
    // These must stop the test before the order is compared: npos is the largest size_t, so a
    // missing response line would still satisfy sign < get.
    ASSERT_NE(send, std::string::npos) << log;
    ASSERT_NE(sign, std::string::npos) << log;
    ASSERT_NE(get, std::string::npos) << log;
    EXPECT_LT(send, sign);
    EXPECT_LT(sign, get);
    expect_no_secrets("");
}

// One scripted answer and what the call must make of it. The result is 1 in every row, even for a
// refusal or unreadable text, because the return value tells that an answer arrived and not that
// it was favourable.
struct ShapeRow {
    const char* name;
    // Selects the double's answer queue as well as the branch taken in call() and fields_of().
    const char* operation;
    Answer answer;
    int result;
    std::vector<std::string> fields; // the record's fields in order, in the local code page
};

// Flattens a record into a list so that a row can be compared in one step. Position carries the
// meaning: four fields for the barcode, nine for the login info, eight for the account login. A
// field added here also changes the rows and the tests that compare with a list of 4 or 9 empty
// strings. Any other operation name falls through to the account login.
std::vector<std::string> fields_of(const AssistantSession& session, const std::string& operation) {
    if (operation == "getBarcodeUrl4spos") {
        const BarcodeUrlResp& r = session.barcode_url_resp;
        return {r.result_code, r.result_desc, r.code, r.barcode_url};
    }
    if (operation == "getLoginInfo4spos") {
        const LoginInfoResp& r = session.login_info_resp;
        return {r.result_code, r.result_desc, r.login_stat, r.mer_id, r.mer_dep_id,
                r.mer_name,    r.dep_name,    r.mobile,     r.name};
    }
    const LoginByAccResp& r = session.login_by_acc_resp;
    return {r.result_code, r.result_desc, r.mer_id,  r.mer_dep_id,
            r.mer_name,    r.dep_name,    r.user_id, r.name};
}

// Uses the same fallback as fields_of(), so a misspelt operation would run the account login. The
// arguments are arbitrary, since the answer is scripted.
int call(AssistantSession& session, const std::string& operation) {
    if (operation == "getBarcodeUrl4spos") {
        return session.getBarcodeUrl4spos();
    }
    if (operation == "getLoginInfo4spos") {
        return session.getLoginInfo4spos("QR1");
    }
    return session.loginByAcc("M0001a", "pw");
}

TEST_F(ServiceCallsTest, EveryAnswerShapeFillsTheRecordByItsRules) {
    RUN_IN_OWN_FOLDER();
    const std::string store = gbk("城东店");
    // The rules the rows pin down: details are taken only with resultCode "0000", and merchant
    // details also need loginStat "1". An expired code with "2" and merId "M0001" therefore yields
    // the state but an empty merchant. Members that are not strings are left empty, not converted.
    // An Answer without a resultCode counts as "0000" for the QR-code calls and as "9999" for the
    // account login.
    const ShapeRow rows[] = {
        {"barcode: success",
         "getBarcodeUrl4spos",
         Answer().set("code", "C1").set("barcodeUrl", "http://x/q.jpg"),
         1,
         {"0000", gbk("成功"), "C1", "http://x/q.jpg"}},
        {"barcode: refused, only code and text",
         "getBarcodeUrl4spos",
         Answer::result("9999", "系统繁忙").set("code", "C1"),
         1,
         {"9999", gbk("系统繁忙"), "", ""}},
        {"barcode: not JSON",
         "getBarcodeUrl4spos",
         Answer::raw("<html>busy</html>"),
         1,
         {"", "", "", ""}},
        {"barcode: an array", "getBarcodeUrl4spos", Answer::raw("[\"0000\"]"), 1, {"", "", "", ""}},
        {"barcode: resultCode a number, resultDesc still taken",
         "getBarcodeUrl4spos",
         Answer().set("resultCode", 0).set("resultDesc", "x"),
         1,
         {"", "x", "", ""}},
        {"barcode: members of other types stay empty",
         "getBarcodeUrl4spos",
         Answer().set("code", 12).set("barcodeUrl", Json::Value(Json::nullValue)),
         1,
         {"0000", gbk("成功"), "", ""}},
        {"barcode: status 500 with a body is an answer",
         "getBarcodeUrl4spos",
         Answer().set("code", "C5").set("barcodeUrl", "{base}/qr/C5.jpg").status(500),
         1,
         {"0000", gbk("成功"), "C5", "{base}/qr/C5.jpg"}},
        {"login info: expired fills the state, no merchant",
         "getLoginInfo4spos",
         Answer().set("loginStat", "2").set("merId", "M0001"),
         1,
         {"0000", gbk("成功"), "2", "", "", "", "", "", ""}},
        {"login info: logged in",
         "getLoginInfo4spos",
         Answer()
             .set("loginStat", "1")
             .set("merId", "M0001")
             .set("merDepId", "D01")
             .set("merName", "康民药房")
             .set("depName", "城东店")
             .set("mobile", "13800000000")
             .set("name", "李四"),
         1,
         {"0000", gbk("成功"), "1", "M0001", "D01", gbk("康民药房"), store, "13800000000",
          gbk("李四")}},
        {"login info: state as a number stays empty",
         "getLoginInfo4spos",
         Answer().set("loginStat", 1).set("merId", "M0001"),
         1,
         {"0000", gbk("成功"), "", "", "", "", "", "", ""}},
        {"login info: service error",
         "getLoginInfo4spos",
         Answer::result("9999", "二维码无效"),
         1,
         {"9999", gbk("二维码无效"), "", "", "", "", "", "", ""}},
        {"account: success",
         "loginByAcc",
         Answer()
             .set("resultCode", "0000")
             .set("resultDesc", "ok")
             .set("merId", "M0001")
             .set("merDepId", "D01")
             .set("merName", "康民药房")
             .set("depName", "城东店")
             .set("userId", "M0001a")
             .set("name", "王五"),
         1,
         {"0000", "ok", "M0001", "D01", gbk("康民药房"), store, "M0001a", gbk("王五")}},
        {"account: refused",
         "loginByAcc",
         Answer().set("merId", "M0001"),
         1,
         {"9999", gbk("账号或密码错误"), "", "", "", "", "", ""}},
        {"account: not JSON",
         "loginByAcc",
         Answer::raw("{\"resultCode\":"),
         1,
         {"", "", "", "", "", "", "", ""}},
    };
    // The double starts after the table is built, so its address is not known to the rows. They
    // write {base} in its place.
    start();
    for (const ShapeRow& row : rows) {
        SCOPED_TRACE(row.name);
        service_->clear();
        service_->push(row.operation, {row.answer});
        // All rows share one session, so an expected empty field also proves that the call cleared
        // what an earlier row left. The refused barcode row, for example, follows one that filled
        // code and barcode_url.
        EXPECT_EQ(call(session(), row.operation), row.result);
        std::vector<std::string> expected = row.fields;
        for (std::string& field : expected) {
            if (field == "{base}/qr/C5.jpg") {
                // The last character of url() is cut off because the appended path brings its own
                // slash.
                field = service_->url().substr(0, service_->url().size() - 1) + "/qr/C5.jpg";
            }
        }
        EXPECT_EQ(fields_of(session(), row.operation), expected);
    }
}

TEST_F(ServiceCallsTest, EachCallEmptiesItsRecordFirst) {
    RUN_IN_OWN_FOLDER();
    start();
    // Two answers are queued for two calls: the first fills the record, the second cannot be
    // parsed.
    service_->push("getLoginInfo4spos",
                   {Answer().set("loginStat", "1").set("merId", "M0001"), Answer::raw("nonsense")});
    session().getLoginInfo4spos("QR1");
    // Makes sure that the record held something; otherwise finding it empty later would prove
    // nothing.
    EXPECT_EQ(session().login_info_resp.mer_id, "M0001");
    // the answer of an earlier code is not reported again
    EXPECT_EQ(session().getLoginInfo4spos("QR2"), 1);
    EXPECT_EQ(fields_of(session(), "getLoginInfo4spos"), std::vector<std::string>(9));
}

TEST_F(ServiceCallsTest, AFailedExchangeGivesZeroAndAnEmptyResponseLine) {
    RUN_IN_OWN_FOLDER();
    start();
    std::string url = service_->url();
    // From here on service_ is null, so the fixture's helpers that use it are out of reach.
    service_.reset(); // nobody listens there any more
    // Zero means that no answer came at all, unlike an unreadable answer, which gives 1 with an
    // empty record.
    EXPECT_EQ(session().getBarcodeUrl4spos(), 0);
    EXPECT_EQ(fields_of(session(), "getBarcodeUrl4spos"), std::vector<std::string>(4));
    std::string log = assist_test::log_text();
    // The line end directly after the colon shows that the response line is written even when
    // there is nothing to report.
    EXPECT_NE(log.find("ASSIST_LOG_INFO Get getBarcodeUrl4spos response:\r\n"), std::string::npos)
        << log;
    (void)url;
}

TEST_F(ServiceCallsTest, WithoutAUsableClientKeyNothingIsSent) {
    RUN_IN_OWN_FOLDER();
    struct Row {
        const char* name;
        assist_test::Installation installation;
    } rows[] = {
        {"no key line", {"M0001", "0", "", false}},
        {"thirteen characters", {"M0001", "0", "ABCDEFGHIJKLM", true}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row needs a renewed session to pick up its installation, and an empty log so that
        // the error lines found are its own.
        start(row.installation);
        EXPECT_EQ(session().getBarcodeUrl4spos(), 0);
        EXPECT_EQ(session().loginByAcc("M0001a", "pw"), 0);
        // Asks for the requests of all operations, so a call sent under any name would be noticed.
        EXPECT_TRUE(service_->requests().empty());
        std::string log = assist_test::log_text();
        EXPECT_NE(log.find("ASSIST_LOG_ERROR getBarcodeUrl4spos: no usable client key"),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("ASSIST_LOG_ERROR doLogin: no usable client key"), std::string::npos);
    }
}

TEST_F(ServiceCallsTest, AWrongClientKeyIsRefusedByTheService) {
    RUN_IN_OWN_FOLDER();
    // This key has 14 characters, one more than the key that is rejected before sending. It passes
    // the client's own check and is found wrong only by the service.
    start({"M0001", "0", "WRONGKEY000000", true});
    // The call still returns 1, because the refusal is an answer. A caller sees it only in
    // result_code.
    EXPECT_EQ(session().getBarcodeUrl4spos(), 1);
    EXPECT_EQ(session().barcode_url_resp.result_code, "9001");
    AssistRequest request = only_request("getBarcodeUrl4spos");
    EXPECT_FALSE(request.verified);
    EXPECT_EQ(request.verify_error, "signContent does not match");
}

TEST_F(ServiceCallsTest, OnlyAConfiguredNonEmptyMerchantWithAPlainIdHasAKeyFile) {
    RUN_IN_OWN_FOLDER();
    // The list is split at commas and nothing is trimmed, giving "M0001", "", "../M0001" and "
    // M0002" with its leading blank. The empty entry never counts as a merchant.
    start({"M0001,,../M0001, M0002", "0", "", true});
    ASSERT_FALSE(assist_test::install_key_file("M0001").empty());
    struct Row {
        const char* name;
        std::string id;
        bool configured;
        bool key_file;
    } rows[] = {
        {"configured with its key file", "M0001", true, true},
        {"the empty id between two commas", "", false, false},
        {"blanks are part of the id", "M0002", false, false},
        {"configured, no key file", " M0002", true, false},
        {"an id that leads out of the program folder", "../M0001", true, false},
        {"same bytes only", "m0001", false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(session().is_configured_merchant(row.id), row.configured);
        // A successful search also stores the path in config.private_key_path, which is why that
        // field is checked after this call.
        EXPECT_EQ(session().find_merchant_key_file(row.id), row.key_file);
        if (row.key_file) {
            EXPECT_EQ(session().config.private_key_path, exe_path(row.id + "_pri.pem"));
        }
    }
}

TEST(RequestTexts, Timestamp) {
    std::time_t noon = 1767000000; // any second
    std::string at7 = request_timestamp(noon, 7);
    // The milliseconds are appended without padding: 7 adds one character to the 14 of the second,
    // not 007.
    EXPECT_EQ(at7.size(), 15u);
    EXPECT_EQ(at7.back(), '7');
    EXPECT_EQ(request_timestamp(noon, 999).size(), 17u);
    EXPECT_EQ(request_timestamp(noon, 0).substr(0, 14), at7.substr(0, 14));
}

// A key that needs a pass phrase fails, and nothing is asked on the terminal: the child
// has a terminal of its own, and whatever it writes there would be a prompt.
TEST(PassPhrase, AnEncryptedKeyFailsWithoutAPrompt) {
    RUN_IN_OWN_FOLDER();
    std::string key = assist_test::install_key_file("M0009", "secret");
    ASSERT_FALSE(key.empty());
    int master = -1;
    // The child gets a new terminal as its controlling one, so a prompt written to standard output
    // or straight to the terminal device arrives at master.
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        AssistantSession::instance();
        std::string signature;
        // The key is tried in both ways, by signing with the file and by loading it, and the child
        // reports success only if both fail.
        bool signed_it = rsa_sign_file("text", key, signature);
        bool loaded = static_cast<bool>(load_merchant_key(key));
        // _exit skips the exit handlers and the flushing of stdio buffers inherited from the test
        // process, whose text would otherwise show up on the terminal as if it were a prompt.
        _exit(!signed_it && !loaded ? 0 : 1);
    }
    std::string shown;
    bool exited = false;
    int status = 0;
    // real time: a hung-up terminal makes poll return at once, over and over
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!exited && std::chrono::steady_clock::now() < deadline) {
        pollfd fd{master, POLLIN, 0};
        ssize_t n = 0;
        // Waits at most 50 ms so that the child's end is noticed soon. A hang-up without data does
        // not set POLLIN and is not read.
        if (poll(&fd, 1, 50) > 0 && (fd.revents & POLLIN) != 0) {
            char buffer[256];
            n = read(master, buffer, sizeof buffer);
            if (n > 0) {
                shown.append(buffer, static_cast<size_t>(n));
            }
        }
        exited = waitpid(pid, &status, WNOHANG) == pid;
        // Pauses only when nothing was read, so pending output is collected without delay and a
        // hung-up terminal does not keep the loop spinning.
        if (!exited && n <= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    if (!exited) {
        // A child waiting at a prompt would never end by itself. It is killed and reaped, while
        // exited stays false so that the test fails below.
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    // what the child wrote just before it ended
    for (pollfd fd{master, POLLIN, 0}; poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN) != 0;) {
        char buffer[256];
        ssize_t n = read(master, buffer, sizeof buffer);
        // On Linux, reading the master fails once the other side is closed and its output is used
        // up, so an error here simply means the end.
        if (n <= 0) {
            break;
        }
        shown.append(buffer, static_cast<size_t>(n));
    }
    close(master);
    EXPECT_TRUE(exited) << "the child waited: " << shown;
    EXPECT_EQ(shown, "");
    // A killed child fails here too, since WIFEXITED is false for an end by signal.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace
