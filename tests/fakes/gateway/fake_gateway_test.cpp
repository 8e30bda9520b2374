// Tests of the test gateway server itself: that it verifies what a conforming client sends,
// signs what a conforming client checks, and serves and records what the tests script. The
// expected values are computed here from the protocol, with the openssl command line and plain
// OpenSSL calls, not with the server's own code.

#include "tests/fakes/gateway/fake_gateway.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <zlib.h>

#ifdef FAKE_GATEWAY_HAVE_LIBJPEG
#include <cstdio>

#include <jpeglib.h>
#endif

namespace fakegw {
namespace {

using Members = std::map<std::string, std::string>;

// A text that does not parse is recorded as a failure that shows the text, but the helper still
// returns its value, so the caller's checks run on and may fail as well.
Json::Value parse(const std::string& text) {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string error;
    // The reader gets the two ends of the text, so a zero byte inside a reply does not shorten
    // what is parsed.
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &error))
        << error << " in " << text;
    return value;
}

// Gives "" when the value is not an object, when the member is absent and when it is not a string.
// A comparison with "" therefore cannot tell these apart, and the tests that must know use
// isMember or isInt. The isObject check comes first because JsonCpp does not allow look-up by name
// on an array or a plain value.
std::string text_of(const Json::Value& object, const std::string& name) {
    return object.isObject() && object[name].isString() ? object[name].asString() : "";
}

// Base64(MD5(text)) with plain OpenSSL calls.
std::string md5_base64(const std::string& text) {
    // An MD5 digest has 16 bytes, which become 24 Base64 characters, and EVP_EncodeBlock adds a
    // closing zero, so 25 of the 64 bytes are used. A digest of 64 bytes would need 89 and overrun
    // the buffer.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    unsigned char encoded[64];
    int n = EVP_EncodeBlock(encoded, digest, static_cast<int>(length));
    return std::string(reinterpret_cast<char*>(encoded), static_cast<size_t>(n));
}

// window_bits tells zlib which wrapping to expect: 31 (15 + 16) for gzip, 15 for the zlib format
// and -15 for bare deflate data. A body wrapped in another way fails the expectations here.
std::string inflate_body(const std::string& body, int window_bits) {
    z_stream stream{};
    EXPECT_EQ(inflateInit2(&stream, window_bits), Z_OK);
    // The data is inflated in one call with Z_FINISH, so the whole plain text must fit into these
    // 65536 bytes. A longer one would not reach Z_STREAM_END.
    std::string out(1 << 16, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
    stream.avail_in = static_cast<uInt>(body.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
    // Cuts the buffer down to the bytes written, so the caller can compare the text directly with
    // a recorded body.
    out.resize(stream.total_out);
    inflateEnd(&stream);
    return out;
}

// Gives the local calendar date day_offset days from now as YYYYMMDD. mktime carries an
// overflowing day into the next month: on 31 January an offset of 1 makes day 32, which becomes 1
// February.
std::string local_date(int day_offset) {
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    parts.tm_mday += day_offset;
    // Lets mktime work out daylight saving for the shifted day. Keeping today's flag across a
    // clock change would move the time by an hour and, near midnight, could give the wrong date.
    parts.tm_isdst = -1;
    std::time_t shifted = std::mktime(&parts);
    localtime_r(&shifted, &parts);
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d", &parts);
    return text;
}

// The members of a conforming sign-in. The expected sign string in the first test spells out these
// values, and the tampering test looks for "DEV01" in the built body, so a change here has to be
// made there too.
const Members kLogin = {{"merId", "M0001"},     {"merDepId", "D01"},  {"merTermId", "T01"},
                        {"deviceId", "DEV01"},  {"productId", "P1"},  {"versionId", "1.0"},
                        {"deviceType", "1"},    {"signType", "YES"}};

// Fixed keys: a 24-byte pin key and a 16-byte secret key, whose missing third DES key is zero.
const Keys kKeys = {"MacKey0123456789", "MDEyMzQ1Njc4OWFiY2RlZmdoaWprbG1u",
                    "QUJDREVGR0hJSktMTU5PUA==", "TOKEN0001"};

// GoogleTest makes a new fixture object for each test, so each one gets a gateway of its own, and
// scripted replies, keys and records do not pass from one test to the next.
class FakeGatewayTest : public ::testing::Test {
protected:
    void SetUp() override { gateway_ = std::make_unique<FakeGateway>(); }
    // Sends over the plain HTTP listener. Tests that need TLS call the gateway's own post with one
    // of its https addresses.
    PostResult post(const std::string& path, const std::string& body) {
        return gateway_->post(gateway_->http_url(), path, body);
    }
    std::unique_ptr<FakeGateway> gateway_;
};

// ---- sign-in --------------------------------------------------------------------------------

TEST_F(FakeGatewayTest, SignInVerifiesTheRequestAndHandsOutKeysForTheMerchant) {
    PostResult result =
        gateway_->post(gateway_->https_url(), "/user_login", gateway_->login_request(kLogin));
    ASSERT_TRUE(result.ok) << result.error;
    RecordedRequest request = gateway_->last_request("/user_login");
    EXPECT_TRUE(request.verified) << request.verify_error;
    EXPECT_EQ(request.verify, "rsa");
    EXPECT_EQ(request.listener, "https");
    // The members are joined as name=value in the order of their names, whatever order the body
    // has. Members is a std::map, so sign strings built in these tests get the same order by
    // themselves.
    EXPECT_EQ(request.sign_string,
              "deviceId=DEV01&deviceType=1&merDepId=D01&merId=M0001&merTermId=T01&productId=P1&"
              "signType=YES&versionId=1.0");
    EXPECT_TRUE(request.missing_members.empty());
    EXPECT_TRUE(request.unexpected_members.empty());

    Json::Value reply = parse(result.body);
    // Stops the test here if the sign-in was refused, as the checks that follow need the members
    // of a successful reply.
    ASSERT_EQ(text_of(reply, "resultCode"), "0000");
    EXPECT_EQ(text_of(reply, "signType"), "YES");
    // The keys are valid until the coming midnight, local time: a sign-in on 20240131 gives
    // 20240201000000.
    EXPECT_EQ(text_of(reply, "invalidTime"), local_date(1) + "000000");
    // The check string a client builds: resultCode and resultDesc, then the others present.
    Members checked{{"resultCode", "0000"}, {"resultDesc", text_of(reply, "resultDesc")}};
    // A member absent from the reply would enter as "name=" through text_of, so the signature
    // check below also fails if the server leaves one of these out but signs without it.
    for (const char* name : {"signType", "macKey", "pinKey", "token", "secretKey", "invalidTime",
                             "gateTypeMap"}) {
        checked[name] = text_of(reply, name);
    }
    EXPECT_TRUE(gateway_->verify_with_server_key(FakeGateway::sign_string(checked),
                                                 text_of(reply, "signContent")));
    // The counter-check: one more character must break the signature, which shows that the helper
    // does not simply accept what it is given.
    EXPECT_FALSE(gateway_->verify_with_server_key(FakeGateway::sign_string(checked) + "x",
                                                  text_of(reply, "signContent")));
    // The keys travel as raw RSA blocks for the merchant key and are what the server now uses.
    Keys keys = gateway_->keys();
    // 344 characters are the Base64 form of 256 bytes (86 groups of 4), the size of one block of a
    // 2048-bit RSA key.
    EXPECT_EQ(text_of(reply, "macKey").size(), 344u);
    EXPECT_EQ(gateway_->decrypt_key_field(text_of(reply, "macKey")), keys.mac_key);
    EXPECT_EQ(gateway_->decrypt_key_field(text_of(reply, "pinKey")), keys.pin_key);
    EXPECT_EQ(gateway_->decrypt_key_field(text_of(reply, "secretKey")), keys.secret_key);
    EXPECT_EQ(text_of(reply, "token"), keys.token);
    EXPECT_EQ(keys.pin_key.size(), 32u);  // Base64 of 24 bytes
    // The record of the request also notes which keys its reply handed out, so a test can still
    // tell them after a later sign-in has replaced the current ones.
    EXPECT_TRUE(request.keys_issued);
    EXPECT_EQ(request.issued_keys.mac_key, keys.mac_key);
}

TEST_F(FakeGatewayTest, SignInGatewayListIsTwiceEncodedAsciiWithLogosOnTheServer) {
    PostResult result =
        gateway_->post(gateway_->http_url(), "/user_login", gateway_->login_request(kLogin));
    ASSERT_TRUE(result.ok) << result.error;
    std::string map_text = text_of(parse(result.body), "gateTypeMap");
    for (char c : map_text) {
        ASSERT_LT(static_cast<unsigned char>(c), 0x80u) << map_text;
    }
    Json::Value groups = parse(map_text);
    ASSERT_TRUE(groups.isArray());
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(text_of(groups[0], "showType"), "1");
    // gateList is itself a text that holds JSON, not an array, so it takes a parse of its own.
    Json::Value gates = parse(text_of(groups[0], "gateList"));
    ASSERT_TRUE(gates.isArray());
    ASSERT_EQ(gates.size(), 2u);
    EXPECT_EQ(text_of(gates[0], "gateId"), "0001");
    EXPECT_EQ(text_of(gates[0], "gateName"), "微信支付");  // UTF-8 once parsed
    EXPECT_EQ(text_of(gates[0], "gateLogo"), gateway_->logo_url("0001"));
}

TEST_F(FakeGatewayTest, SignInThatDoesNotVerifyIsRejectedAndKeepsTheScript) {
    // The reply is queued before the bad requests are sent. If a refused sign-in took it from the
    // queue, its code 1234 would show up in the loop below.
    gateway_->push_reply("/user_login", Reply::result("1234", "scripted"));
    std::string body = gateway_->login_request(kLogin);
    std::string tampered = body;
    // The new value has the same length, so the body stays well-formed JSON and just the signed
    // content differs from the signature.
    tampered.replace(tampered.find("DEV01"), 5, "DEV02");
    struct Row {
        const char* name;
        std::string body;
    };
    // The rows are refused for different reasons: a signature that does not match, no signature to
    // check, and a body that cannot be read as JSON.
    const Row rows[] = {
        {"changed member", tampered},
        {"no signature", FakeGateway::styled_body(kLogin)},
        {"not JSON", "merId=M0001"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PostResult result = post("/user_login", row.body);
        ASSERT_TRUE(result.ok);
        EXPECT_FALSE(gateway_->last_request("/user_login").verified);
        EXPECT_NE(text_of(parse(result.body), "resultCode"), "0000");
        // Together with the check above this shows that the refusal is the server's own, neither a
        // normal success nor the queued reply.
        EXPECT_NE(text_of(parse(result.body), "resultCode"), "1234");
    }
    // The queued reply has outlived three refusals, and the untouched body sent next, which does
    // verify, receives it.
    EXPECT_EQ(gateway_->pending_replies("/user_login"), 1);
    EXPECT_EQ(text_of(parse(post("/user_login", body).body), "resultCode"), "1234");
    // A failed sign-in hands out no keys.
    EXPECT_EQ(gateway_->keys().mac_key, "");
}

TEST_F(FakeGatewayTest, SignInWithOtherSignTypeSendsPlainKeys) {
    // Fixes the keys beforehand, so the sign-in replies can be compared with known values instead
    // of random ones.
    gateway_->set_keys(kKeys);
    // With "YES" the key members are RSA blocks, as the first sign-in test shows. With "N" they
    // travel as the plain texts.
    gateway_->set_login_sign_type("N");
    Json::Value reply = parse(post("/user_login", gateway_->login_request(kLogin)).body);
    EXPECT_EQ(text_of(reply, "macKey"), kKeys.mac_key);
    EXPECT_EQ(text_of(reply, "secretKey"), kKeys.secret_key);
    // Without a signType member in the reply the keys are plain too, so an absent value acts like
    // one other than "YES".
    gateway_->omit_login_sign_type();
    reply = parse(post("/user_login", gateway_->login_request(kLogin)).body);
    EXPECT_FALSE(reply.isMember("signType"));
    EXPECT_EQ(text_of(reply, "pinKey"), kKeys.pin_key);
}

// ---- MAC and field decryption ---------------------------------------------------------------

TEST_F(FakeGatewayTest, MacVerificationUsesTheKeyOfTheLastSignIn) {
    // accId holds "&" and "=" on purpose, to show that values are not escaped in the sign string.
    // ordDetail and payPwd are empty and signType is "N", so this test is about the MAC alone.
    Members pay = {{"merTermId", "T01"}, {"gateId", "0001"},     {"merId", "M0001"},
                   {"token", "TOKEN0001"}, {"merDepId", "D01"},  {"ordAmt", "100"},
                   {"merOrdId", "O1"},   {"merOrdDate", "20240101"}, {"accId", "acc&=x"},
                   {"versionId", "1.0"}, {"signType", "N"},      {"ordDetail", ""},
                   {"payPwd", ""}};
    struct Row {
        const char* name;
        bool after_sign_in;
        std::string key;
        bool verified;
    };
    // The rows combine a server with and without keys with a client key that matches and one that
    // does not. The client's key must equal the server's current key, and before a sign-in that
    // key is the empty text.
    const Row rows[] = {
        {"before any sign-in the key is empty", false, "", true},
        {"a key before the sign-in", false, kKeys.mac_key, false},
        {"the key handed out", true, kKeys.mac_key, true},
        {"the empty key after a sign-in", true, "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Returns the server to its state without keys, so the outcome of a row does not depend on
        // the rows before it.
        gateway_->reset();
        if (row.after_sign_in) {
            // Setting the keys directly has the effect of a sign-in on the MAC check, without the
            // RSA exchange.
            gateway_->set_keys(kKeys);
        }
        std::string body = FakeGateway::mac_request(pay, row.key);
        PostResult result = post("/pay", body);
        ASSERT_TRUE(result.ok);
        RecordedRequest request = gateway_->last_request("/pay");
        EXPECT_EQ(request.verified, row.verified) << request.verify_error;
        // The sign string takes the values as they stand, "&" and "=" included.
        EXPECT_NE(request.sign_string.find("accId=acc&=x&gateId=0001"), std::string::npos);
        // The expected MAC uses the server's key, not the row's. In the second row the client
        // signs with kKeys.mac_key while the server still expects the MAC made with the empty key.
        std::string server_key = row.after_sign_in ? kKeys.mac_key : "";
        EXPECT_EQ(request.expected_mac, md5_base64(request.sign_string + server_key));
        // A MAC that does not match is answered with result code 9001 in an ordinary reply, not by
        // a broken connection.
        EXPECT_EQ(text_of(parse(result.body), "resultCode"), row.verified ? "0000" : "9001");
    }
}

TEST_F(FakeGatewayTest, EncryptedMembersAreDecryptedAndGbkBytesKept) {
    gateway_->set_keys(kKeys);
    // GBK bytes; the remark has a 0x5C trail byte that the JSON text carries as an escaped
    // backslash.
    const std::string gbk_detail = "\xd6\xd0\xce\xc4 x2";
    Members request = {{"merTermId", "T01"},  {"gateId", "0001"},     {"merId", "M0001"},
                       {"token", kKeys.token}, {"merDepId", "D01"},   {"ordAmt", "100"},
                       {"merOrdId", "O1"},    {"merOrdDate", "20240101"}, {"accId", "123"},
                       {"versionId", "1.0"},  {"signType", "YES"},
                       {"addiInfo", "\xdf\x5c\xd6\xd0"}};
    // The two members use different keys: the secret key for the detail and the pin key for the
    // password. They are encrypted before mac_request runs, so the MAC covers the cipher text.
    request["ordDetail"] = gateway_->des3_encrypt(gbk_detail, kKeys.secret_key);
    request["payPwd"] = gateway_->des3_encrypt("123456", kKeys.pin_key);
    std::string body = FakeGateway::mac_request(request, kKeys.mac_key);
    // Makes sure that the test data does what it is there for. The literal stands for two
    // backslashes, the escaped form of the single 0x5C byte, and without it the check of addiInfo
    // would prove less.
    ASSERT_NE(body.find("\\\\"), std::string::npos);
    ASSERT_TRUE(post("/pay", body).ok);
    RecordedRequest recorded = gateway_->last_request("/pay");
    EXPECT_TRUE(recorded.verified) << recorded.verify_error;
    EXPECT_TRUE(recorded.layout_ok) << recorded.layout_error;
    // The token is judged apart from the MAC: here it equals the one in kKeys.
    EXPECT_TRUE(recorded.token_matches);
    EXPECT_TRUE(recorded.encrypted);
    EXPECT_EQ(recorded.plain("ordDetail"), gbk_detail);
    EXPECT_EQ(recorded.plain("payPwd"), "123456");
    EXPECT_EQ(recorded.member("addiInfo"), "\xdf\x5c\xd6\xd0");
    EXPECT_TRUE(recorded.decrypt_errors.empty());
    EXPECT_TRUE(recorded.missing_members.empty());

    // Long bodies pass although they are labelled as forms, over both schemes.
    request["ordDetail"] = gateway_->des3_encrypt(std::string(30000, 'x'), kKeys.secret_key);
    for (const std::string& url : {gateway_->http_url(), gateway_->https_url()}) {
        SCOPED_TRACE(url);
        PostResult result =
            gateway_->post(url, "/pay", FakeGateway::mac_request(request, kKeys.mac_key));
        EXPECT_EQ(result.status, 200);
        recorded = gateway_->last_request("/pay");
        EXPECT_TRUE(recorded.verified) << recorded.verify_error;
        EXPECT_EQ(recorded.plain("ordDetail"), std::string(30000, 'x'));
        EXPECT_EQ(recorded.header("Content-Type"), "application/x-www-form-urlencoded");
    }

    // An empty detail is one block of padding.
    request["ordDetail"] = gateway_->des3_encrypt("", kKeys.secret_key);
    // Eight bytes of padding give 12 Base64 characters, so an empty detail still travels as a
    // non-empty member.
    EXPECT_EQ(request["ordDetail"].size(), 12u);
    ASSERT_TRUE(post("/pay", FakeGateway::mac_request(request, kKeys.mac_key)).ok);
    recorded = gateway_->last_request("/pay");
    // An empty plain text alone would not prove that anything was decrypted, so the entry itself
    // is checked first.
    EXPECT_TRUE(recorded.decrypted.count("ordDetail"));
    EXPECT_EQ(recorded.plain("ordDetail"), "");

    // Text that is not a valid cipher is noted under the member's name. The MAC covers this text
    // as it stands, so the request is answered like the others.
    request["ordDetail"] = "not a cipher";
    ASSERT_TRUE(post("/pay", FakeGateway::mac_request(request, kKeys.mac_key)).ok);
    EXPECT_EQ(gateway_->last_request("/pay").decrypt_errors.count("ordDetail"), 1u);
}

// ---- every operation's default reply is signed over the right members ------------------------

struct OperationCase {
    // The operation name the server must record for the path. It is also used as the GoogleTest
    // name of the row, so it must be unique and hold just letters, digits and underscores.
    const char* name;
    // The path requests are posted to, and the key under which replies are scripted and records
    // are fetched.
    const char* path;
    std::vector<const char*> request;  // every member the client always sends
    std::vector<const char*> always;   // check members entering also when empty
    std::vector<const char*> nonempty;  // check members entering only when not empty
};

// The protocol as these tests know it, one row for an operation. The tests read the first entry of
// always, or of nonempty when always is empty, so a row needs at least one name in the two lists.
// Rows are also used to send malformed bodies, and that test relies on "/pay" being the first
// path.
const OperationCase kOperations[] = {
    {"pay", "/pay",
     {"merTermId", "gateId", "merId", "merDepId", "ordAmt", "merOrdId", "merOrdDate", "accId",
      "token", "versionId", "signType", "ordDetail"},
     {},
     {"payResultCode", "ordSeq", "ordDate", "chnlSeq", "payResultDesc", "ordStat", "merId",
      "merOrdId", "signType", "merDepId", "merTermId", "chnlDate", "merOrdDate", "addiInfo",
      "ordAmt", "userId"}},
    {"trans_query", "/trans_query",
     {"merOrdDate", "merTermId", "merId", "merDepId", "merOrdId", "token", "versionId",
      "signType"},
     {},
     {"ordSeq", "ordDate", "ordAmt", "chnlInfoList", "ordStat", "merId", "merDepId",
      "merTermId", "merOrdDate", "merOrdId", "signType"}},
    {"pay_onsite", "/smsk_create_order",
     {"merId", "merDepId", "merTermId", "merOrdDate", "merOrdId", "ordAmt", "mobile", "token",
      "versionId", "signType", "ordDetail"},
     {"ordStat"},
     {"signType"}},
    {"trans_revoke", "/trans_revoke",
     {"merOrdDate", "merTermId", "merId", "merDepId", "merOrdId", "ordDate", "ordSeq", "ordAmt",
      "token", "versionId", "signType"},
     {},
     {"merId", "merDepId", "merTermId", "merOrdDate", "merOrdId", "ordStat", "ordDate",
      "ordSeq", "signType"}},
    {"trans_refund", "/trans_refund",
     {"ordDate", "ordSeq", "ordAmt", "merId", "merDepId", "merTermId", "merOrdDate",
      "merOrdId", "refundMerOrdDate", "refundMerOrdId", "refundAmt", "token", "versionId",
      "signType", "refundOrdDetail"},
     {},
     {"merId", "merDepId", "merTermId", "refundMerOrdId", "refundMerOrdDate", "refundOrdSeq",
      "refundOrdDate", "refundOrdStat", "refundAmt", "signType"}},
    {"trans_invoice_check", "/invoice_check",
     {"merId", "merDepId", "merTermId", "merOrdDate", "merOrdId", "ordPayType", "accId",
      "ordAmt", "token", "versionId", "signType", "ordDetail"},
     {"ordId", "reqFlag"},
     {"signType"}},
    {"trans_invoice_apply", "/invoice_req",
     {"ordId", "mobile", "token", "versionId", "signType"},
     {"returnInfo"},
     {"signType"}},
    {"bonus_check", "/bonus_check",
     {"merId", "merDepId", "merTermId", "merOrdDate", "merOrdId", "accId", "ordAmt", "token",
      "versionId", "signType", "ordDetail"},
     {"ordId", "ordDate", "ordSeq", "bonusFlag"},
     {"signType"}},
    {"order_bonus", "/order_bonus", {"ordDate", "ordSeq", "userId", "token", "signType"}, {},
     {"signType"}},
    {"trans_get_membership", "/mbr_get_member_info", {"accNo", "merId", "token", "signType"},
     {"memberInfo", "userId", "memberRealName"},
     {"signType"}},
    {"trans_check_smscode_membership", "/mbr_send_sms_code",
     {"accNo", "merId", "token", "signType"},
     {},
     {"signType"}},
    {"wanda_check_cert", "/wanda_check_cert",
     {"certType", "certNo", "token", "versionId", "signType"},
     {},
     {"isShangbaoNo", "shangbaoNo", "signType"}},
    {"trans_notify", "/trans_notify",
     {"payDate", "paySeq", "chnlDate", "chnlSeq", "chnlRespCode", "chnlRespMsg", "gateId",
      "token", "versionId", "signType"},
     {},
     {"signType"}},
    {"bankcard_get_term_list", "/bankcard_get_term_list",
     {"merId", "merDepId", "token", "signType"},
     {"termList"},
     {"signType"}},
    {"bankcard_create_order", "/bankcard_create_order",
     {"merTermId", "gateId", "merId", "merDepId", "ordAmt", "merOrdId", "merOrdDate",
      "pushUserId", "token", "versionId", "signType", "ordDetail"},
     {},
     {"ordStat", "signType"}},
};

// Test names and failure messages show the operation, not the bytes of the row.
void PrintTo(const OperationCase& op, std::ostream* out) {
    *out << op.name;
}

// The MAC a conforming client computes over a reply.
std::string client_mac(const OperationCase& op, const Json::Value& reply, const std::string& key) {
    // These two enter the check whatever they hold, so a reply without a description still
    // contributes "resultDesc=".
    Members checked{{"resultCode", text_of(reply, "resultCode")},
                    {"resultDesc", text_of(reply, "resultDesc")}};
    for (const char* name : op.always) {
        // An absent member gives "" here and stays in the sign string as "name=", while an empty
        // member of the nonempty list is left out together with its name.
        checked[name] = text_of(reply, name);
    }
    // The terminal list enters as the text the client held: only a text of an array or null.
    if (checked.count("termList") != 0) {
        Json::CharReaderBuilder builder;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        // A reference into the map, not a copy. It is last used in the condition below, before the
        // text is cleared.
        const std::string& held = checked["termList"];
        Json::Value list;
        // The type is looked at only after a successful parse. The text "[]" is kept as it is,
        // while "{\"a\":1}" parses but is no array, and "scripted 值" does not parse at all; both
        // of these enter as "termList=".
        if (!reader->parse(held.data(), held.data() + held.size(), &list, nullptr) ||
            !(list.isArray() || list.isNull())) {
            checked["termList"].clear();
        }
    }
    for (const char* name : op.nonempty) {
        // ordSeq, for instance, adds nothing to the sign string when it is empty or absent, not
        // even its name.
        if (!text_of(reply, name).empty()) {
            checked[name] = text_of(reply, name);
        }
    }
    // The key follows the last value directly, with no "&" or name in front of it.
    return md5_base64(FakeGateway::sign_string(checked) + key);
}

// Adds a row of kOperations as parameter to the common fixture, so an operation is tested against
// a server of its own.
class OperationTest : public FakeGatewayTest,
                      public ::testing::WithParamInterface<OperationCase> {};

TEST_P(OperationTest, AcceptsAConformingRequestAndSignsTheReplyCheckMembers) {
    const OperationCase& op = GetParam();
    gateway_->set_keys(kKeys);
    Members request;
    for (const char* name : op.request) {
        // Gives each member a value of its own, such as "v-merId", so that two values exchanged by
        // mistake would change the sign string.
        request[name] = std::string("v-") + name;
    }
    // Both names are in the request list of every row, so these lines replace values and add no
    // member that the server would report as unexpected.
    request["token"] = kKeys.token;
    // "N" fits the plain values of this test: ordDetail is "v-ordDetail", which is no cipher text.
    request["signType"] = "N";
    PostResult result = post(op.path, FakeGateway::mac_request(request, kKeys.mac_key));
    ASSERT_TRUE(result.ok) << result.error;
    RecordedRequest recorded = gateway_->last_request(op.path);
    EXPECT_EQ(recorded.operation, op.name);
    EXPECT_TRUE(recorded.verified) << recorded.verify_error;
    EXPECT_TRUE(recorded.missing_members.empty());
    EXPECT_TRUE(recorded.unexpected_members.empty());
    EXPECT_EQ(recorded.served, "builtin");

    Json::Value reply = parse(result.body);
    EXPECT_EQ(text_of(reply, "resultCode"), "0000");
    EXPECT_EQ(text_of(reply, "signType"), "N");
    // The expected MAC is computed from the reply as received, so the check holds whatever default
    // values the server chose, as long as it signed the right members.
    EXPECT_EQ(text_of(reply, "signContent"), client_mac(op, reply, kKeys.mac_key));

    // A scripted member of a check enters the MAC; a scripted wrong MAC does not match.
    const char* member = !op.always.empty() ? op.always[0] : op.nonempty[0];
    // The two replies are taken in this order by the next two posts. The first is signed over its
    // changed member, the second carries a MAC that is wrong on purpose.
    gateway_->push_replies(op.path, {Reply().set(member, "scripted 值"),
                                     Reply().set(member, "x").sign(SignMode::kWrong)});
    reply = parse(post(op.path, FakeGateway::mac_request(request, kKeys.mac_key)).body);
    EXPECT_EQ(text_of(reply, member), "scripted 值");
    EXPECT_EQ(text_of(reply, "signContent"), client_mac(op, reply, kKeys.mac_key));
    reply = parse(post(op.path, FakeGateway::mac_request(request, kKeys.mac_key)).body);
    EXPECT_NE(text_of(reply, "signContent"), client_mac(op, reply, kKeys.mac_key));
    // The wrong MAC still looks like one: 24 characters, as for 16 bytes in Base64. A client can
    // thus find the error only by comparing, not by the length.
    EXPECT_EQ(text_of(reply, "signContent").size(), 24u);
}

// The last argument names the tests after the operation instead of the row number, so a filter or
// a failure shows which operation is meant.
INSTANTIATE_TEST_SUITE_P(AllOperations, OperationTest, ::testing::ValuesIn(kOperations),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FakeGatewayTest, ReplyCheckFollowsWhatTheClientReads) {
    gateway_->set_keys(kKeys);
    // The requests below are bare "{}" bodies without a MAC. With rejection on they would get an
    // error reply instead of the scripted one.
    gateway_->set_reject_unverified(false);
    // pay: without a string "payResultCode" the client never reads ordSeq and its group, so
    // they stay out of the MAC; trans_query: likewise without a string "ordStat".
    gateway_->push_reply("/pay", Reply().set_value("payResultCode", 5));
    Json::Value reply = parse(post("/pay", "{}").body);
    // Although the reply may carry ordSeq, merId and others, just these four members count once
    // payResultCode is a number and not a string.
    Members pay{{"resultCode", "0000"}, {"resultDesc", text_of(reply, "resultDesc")},
                {"payResultDesc", text_of(reply, "payResultDesc")}, {"signType", "N"}};
    EXPECT_EQ(text_of(reply, "signContent"),
              md5_base64(FakeGateway::sign_string(pay) + kKeys.mac_key));
    // Takes the member out of the default reply. What remains in the check is the result, its
    // description and signType.
    gateway_->push_reply("/trans_query", Reply().remove("ordStat"));
    reply = parse(post("/trans_query", "{}").body);
    Members query{{"resultCode", "0000"}, {"resultDesc", text_of(reply, "resultDesc")},
                  {"signType", "N"}};
    EXPECT_EQ(text_of(reply, "signContent"),
              md5_base64(FakeGateway::sign_string(query) + kKeys.mac_key));
    // termList enters only as a text holding an array (or null), else as "termList=".
    gateway_->push_reply("/bankcard_get_term_list", Reply().set("termList", "{\"a\":1}"));
    reply = parse(post("/bankcard_get_term_list", "{}").body);
    // The text is valid JSON but holds an object, so its name stays in the sign string with an
    // empty value, unlike the members that drop out completely.
    Members terms{{"resultCode", "0000"}, {"resultDesc", text_of(reply, "resultDesc")},
                  {"signType", "N"}, {"termList", ""}};
    EXPECT_EQ(text_of(reply, "signContent"),
              md5_base64(FakeGateway::sign_string(terms) + kKeys.mac_key));
}

TEST_F(FakeGatewayTest, PayForOutsideLibraryGatewaysCarriesTheirParams) {
    // styled_body builds a request without a MAC, so unverified requests have to be let through.
    gateway_->set_reject_unverified(false);
    Json::Value reply = parse(post("/pay", FakeGateway::styled_body(
                                               {{"gateId", "0034"}, {"ordAmt", "1250"},
                                                {"merDepId", "D01"}})).body);
    // params is a text that holds JSON. Its TransAmount repeats the request's ordAmt and its
    // StoreNo the request's merDepId.
    Json::Value params = parse(text_of(reply, "params"));
    EXPECT_EQ(text_of(params, "TransAmount"), "1250");
    EXPECT_EQ(text_of(params, "StoreNo"), "D01");
    reply = parse(post("/pay", FakeGateway::styled_body({{"gateId", "0001"}})).body);
    // The same path with gate 0001 has no such member at all, so its presence depends on the
    // gateId of the request.
    EXPECT_FALSE(reply.isMember("params"));
}

// ---- scripting ------------------------------------------------------------------------------

TEST_F(FakeGatewayTest, OrderQueryStatesComeInTurnThenTheDefault) {
    gateway_->set_keys(kKeys);
    // An entry normally becomes the ordStat of one reply. "0024" is different: it becomes the
    // result code, and that reply has no ordStat.
    gateway_->push_query_states({"01", "02", "0024", "99", "00"});
    Members query = {{"merOrdDate", "20240101"}, {"merTermId", "T01"}, {"merId", "M0001"},
                     {"token", kKeys.token},    {"merDepId", "D01"},  {"merOrdId", "O1"},
                     {"versionId", "1.0"},      {"signType", "YES"}};
    std::string body = FakeGateway::mac_request(query, kKeys.mac_key);
    struct Step {
        const char* code;
        const char* state;  // "-": no ordStat member
    };
    // There is one step more than there are queued states. The sixth reply is the default, which
    // also reports "00", so the steps alone cannot tell it from the fifth.
    const Step steps[] = {{"0000", "01"}, {"0000", "02"}, {"0024", "-"}, {"0000", "99"},
                          {"0000", "00"}, {"0000", "00"}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.code + std::string("/") + step.state);
        Json::Value reply = parse(post("/trans_query", body).body);
        EXPECT_EQ(text_of(reply, "resultCode"), step.code);
        // text_of would give "" for an empty member as well as for none, so the absence is checked
        // with isMember.
        if (std::string(step.state) == "-") {
            EXPECT_FALSE(reply.isMember("ordStat"));
        } else {
            EXPECT_EQ(text_of(reply, "ordStat"), step.state);
        }
    }
    // Without a path the count covers the replies queued for the other operations too.
    EXPECT_EQ(gateway_->pending_replies(), 0);
    std::vector<RecordedRequest> recorded = gateway_->requests("/trans_query");
    ASSERT_EQ(recorded.size(), 6u);
    EXPECT_EQ(recorded[0].served, "script");
    // This tells the default reply from a scripted one, which the equal codes and states of the
    // last two steps could not.
    EXPECT_EQ(recorded[5].served, "builtin");
}

TEST_F(FakeGatewayTest, ScriptedFaultsReachTheWire) {
    gateway_->set_reject_unverified(false);
    Json::Value channels(Json::arrayValue);
    channels.append(Json::Value(Json::objectValue));
    channels[0]["payResultDesc"] = "支付成功";
    // One queue of ten replies for the ten posts that follow. They are matched by position alone,
    // so a reply added or removed here needs the same change in the posts below.
    gateway_->push_replies(
        "/trans_query",
        {Reply::raw("not json {"), Reply::raw("[1,2]").status(500), Reply().sign(SignMode::kOmit),
         Reply().sign(SignMode::kNumber), Reply().set_value("ordStat", 7),
         Reply().set_json_text("chnlInfoList", channels),
         Reply::result("0000", "ok").replace_all().header("X-Test", "1"),
         Reply().cut_after(10), Reply().delay(std::chrono::milliseconds(300)),
         Reply::raw_repeated(std::string("a\0b", 3), 1000000)});
    EXPECT_EQ(post("/trans_query", "{}").body, "not json {");
    PostResult error = post("/trans_query", "{}");
    EXPECT_EQ(error.status, 500);
    EXPECT_EQ(error.body, "[1,2]");
    // The omitted, numeric and non-string members come one after another, each in a reply that is
    // otherwise the default one.
    EXPECT_FALSE(parse(post("/trans_query", "{}").body).isMember("signContent"));
    EXPECT_TRUE(parse(post("/trans_query", "{}").body)["signContent"].isInt());
    EXPECT_TRUE(parse(post("/trans_query", "{}").body)["ordStat"].isInt());
    std::string list = text_of(parse(post("/trans_query", "{}").body), "chnlInfoList");
    EXPECT_EQ(list, "[{\"payResultDesc\":\"\\u652f\\u4ed8\\u6210\\u529f\"}]");
    PostResult bare = post("/trans_query", "{}");
    Json::Value reply = parse(bare.body);
    // replace_all drops the default members such as ordStat, but the reply is still signed, so
    // signContent joins the two scripted ones.
    EXPECT_EQ(reply.getMemberNames(),
              (std::vector<std::string>{"resultCode", "resultDesc", "signContent"}));
    bool has_header = false;
    for (const auto& header : bare.headers) {
        has_header = has_header || (header.first == "X-Test" && header.second == "1");
    }
    EXPECT_TRUE(has_header);
    PostResult cut = post("/trans_query", "{}");
    // A dropped connection may show up as a failed request or as a short body, so both pass. What
    // must not happen is a successful reply of full length. The record holds the whole body,
    // including the part that was not sent.
    EXPECT_FALSE(cut.ok &&
                 cut.body.size() == gateway_->last_request("/trans_query").reply_body.size());
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(post("/trans_query", "{}").ok);
    // Just the lower bound is checked, so a slow machine cannot make this fail.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    PostResult big = post("/trans_query", "{}");
    EXPECT_EQ(big.body.size(), 3000000u);
    // The length 3 is given because the text contains a zero byte. A million copies make 3000000
    // bytes, and position 2999997 is the start of the last one, so the reply arrived whole and in
    // step.
    EXPECT_EQ(big.body.substr(2999997), std::string("a\0b", 3));
    EXPECT_EQ(gateway_->last_request("/trans_query").reply_body_size, 3000000);
}

TEST_F(FakeGatewayTest, CompressedRepliesDecodeToTheRecordedBody) {
    gateway_->set_reject_unverified(false);
    struct Row {
        const char* coding;
        const char* header;
        int window_bits;
    };
    // The last two rows announce the same coding but differ in form: one has the zlib header and
    // checksum, the other is bare deflate data. Clients meet both under the name "deflate", hence
    // the separate window bits.
    const Row rows[] = {{"gzip", "gzip", 31}, {"deflate", "deflate", 15},
                        {"deflate_raw", "deflate", -15}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.coding);
        gateway_->push_reply("/trans_notify",
                             Reply().encoding(row.coding).set("resultDesc", "通知成功"));
        PostResult result = post("/trans_notify", "{}");
        ASSERT_TRUE(result.ok);
        std::string encoding;
        for (const auto& header : result.headers) {
            if (header.first == "Content-Encoding") {
                // Stays empty when the reply has no such header, so the comparison below fails
                // instead of passing unnoticed.
                encoding = header.second;
            }
        }
        EXPECT_EQ(encoding, row.header);
        std::string plain = inflate_body(result.body, row.window_bits);
        // The record keeps the body as it was before compression, which lets a test read it
        // whatever coding was scripted.
        EXPECT_EQ(plain, gateway_->last_request("/trans_notify").reply_body);
        EXPECT_EQ(text_of(parse(plain), "resultDesc"), "通知成功");
    }
    // Unscripted replies go out as they are, although the request offers gzip.
    PostResult plain = post("/trans_notify", "{}");
    EXPECT_EQ(plain.body, gateway_->last_request("/trans_notify").reply_body);
}

// ---- logos ----------------------------------------------------------------------------------

TEST_F(FakeGatewayTest, LogosAreSmallJpegsWithScriptedFailures) {
    PostResult logo = gateway_->get(gateway_->http_url(), "/logo/0001.jpg");
    ASSERT_TRUE(logo.ok);
    EXPECT_EQ(logo.status, 200);
    // The picture depends on the file name: the same name gives the same bytes, and another name
    // gives others, so a test can tell which logo a client stored.
    EXPECT_EQ(logo.body, FakeGateway::logo_bytes("0001.jpg"));
    EXPECT_NE(logo.body, FakeGateway::logo_bytes("0002.jpg"));
#ifdef FAKE_GATEWAY_HAVE_LIBJPEG
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    // The error handler has to be set before jpeg_create_decompress, which already reports through
    // it. This standard handler ends the process on a fatal error, while damage that libjpeg can
    // work around is counted as a warning.
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    // libjpeg reads straight from this memory, so logo.body must stay unchanged until decoding is
    // finished.
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(logo.body.data()),
                 static_cast<unsigned long>(logo.body.size()));
    ASSERT_EQ(jpeg_read_header(&info, TRUE), JPEG_HEADER_OK);
    jpeg_start_decompress(&info);
    EXPECT_EQ(info.output_width, 16u);
    EXPECT_EQ(info.output_height, 16u);
    // The size is known only after jpeg_start_decompress, which sets the output width and the
    // number of components.
    std::vector<unsigned char> row(info.output_width * info.output_components);
    while (info.output_scanline < info.output_height) {
        unsigned char* rows[] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
    }
    jpeg_finish_decompress(&info);
    // Catches damaged data that libjpeg would decode anyway with no more than a warning.
    EXPECT_EQ(errors.num_warnings, 0);
    jpeg_destroy_decompress(&info);
#endif
    // The count of 1 limits the fault to the next request for this logo, so the first get below
    // fails and the second succeeds.
    gateway_->set_logo_fault("0002.jpg", LogoFault::k404, 1);
    // Without a count the fault stays in force, and both requests in the loop are cut.
    gateway_->set_logo_fault("0003.jpg", LogoFault::kCut);
    EXPECT_EQ(gateway_->get(gateway_->http_url(), "/logo/0002.jpg").status, 404);
    EXPECT_EQ(gateway_->get(gateway_->http_url(), "/logo/0002.jpg").status, 200);
    for (int i = 0; i < 2; ++i) {
        PostResult cut = gateway_->get(gateway_->https_url(), "/logo/0003.jpg");
        EXPECT_FALSE(cut.ok && cut.body == FakeGateway::logo_bytes("0003.jpg"));
    }
    EXPECT_EQ(gateway_->get(gateway_->http_url(), "/logo/../x").status, 404);
    gateway_->set_logo_fault("0004.jpg", LogoFault::kLarge, 1);
    PostResult large = gateway_->get(gateway_->http_url(), "/logo/0004.jpg");
    EXPECT_EQ(large.status, 200);
    // 4u << 20 is 4194304 bytes. The body begins with the ordinary logo, as the next check shows,
    // and the rest makes up the size.
    EXPECT_EQ(large.body.size(), 4u << 20);
    EXPECT_EQ(large.body.compare(0, FakeGateway::logo_bytes("0004.jpg").size(),
                                 FakeGateway::logo_bytes("0004.jpg")),
              0);
    std::vector<RecordedRequest> logos = gateway_->logo_requests();
    // One request for 0001, two for 0002, two for 0003, one for the path with ".." and one for
    // 0004 make seven. The indexes below follow that order, so failed requests are recorded as
    // well.
    ASSERT_EQ(logos.size(), 7u);
    EXPECT_EQ(logos[6].served, "logo_large");
    EXPECT_EQ(logos[1].served, "logo_404");
    EXPECT_EQ(logos[3].served, "logo_cut");
}

// ---- the record and the listeners -----------------------------------------------------------

// A request written byte by byte, as a client's HTTP stack would send it.
std::string send_raw(int port, const std::string& request) {
    // Returns what the server sent until the connection ended, or "" when connecting or sending
    // failed. The caller has to check the answer if it matters.
    int sock = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    // MSG_NOSIGNAL turns a connection already closed by the server into an error from send.
    // Without it SIGPIPE would end the whole test program, which malformed requests could easily
    // cause.
    if (connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        send(sock, request.data(), request.size(), MSG_NOSIGNAL) ==
            static_cast<ssize_t>(request.size())) {
        shutdown(sock, SHUT_WR);  // a request cut short ends here, not at a time-out
        char buffer[4096];
        ssize_t got;
        // An answer can arrive in several pieces. The loop ends when the server closes the
        // connection or the read fails, not at the end of the HTTP body.
        while ((got = recv(sock, buffer, sizeof buffer, 0)) > 0) {
            answer.append(buffer, static_cast<size_t>(got));
        }
    }
    close(sock);
    return answer;
}

TEST_F(FakeGatewayTest, RecordKeepsTheRequestAsSent) {
    gateway_->set_reject_unverified(false);
    // Two members are there to be reported: n is a number, and versionId does not belong to the
    // request of order_bonus.
    const std::string body = "{\"userId\":\"U1\",\"versionId\":\"1\",\"n\":5}";
    const std::string head =
        "POST /order_bonus HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: client\r\n"
        "Accept: *,*/*\r\nAccept-Language: zh-cn\r\n"
        "Content-Type: application/x-www-form-urlencoded\r\n"
        "Accept-Encoding: gzip, deflate\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\nConnection: close\r\n\r\n";
    std::string port = gateway_->http_url().substr(gateway_->http_url().rfind(':') + 1);
    std::string answer = send_raw(std::stoi(port), head + body);
    // rfind with position 0 tests just the start of the text, so this asks whether the answer
    // begins with that status line.
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;

    RecordedRequest recorded = gateway_->last_request("/order_bonus");
    EXPECT_EQ(recorded.method, "POST");
    EXPECT_EQ(recorded.body, body);
    EXPECT_TRUE(recorded.parsed);
    // The body is valid JSON and was parsed, yet it does not have the layout expected of a client,
    // so the two results are kept apart.
    EXPECT_FALSE(recorded.layout_ok);
    EXPECT_EQ(recorded.member("userId"), "U1");
    EXPECT_EQ(recorded.non_string_members, std::vector<std::string>{"n"});
    // n is listed both here and among the members that are not strings. The names come sorted, not
    // in the order of the body.
    EXPECT_EQ(recorded.unexpected_members, (std::vector<std::string>{"n", "versionId"}));
    // The look-up ignores the case of the name. The offer is in the record although the server
    // withdraws it from its own copy of the request before answering.
    EXPECT_EQ(recorded.header("accept-encoding"), "gzip, deflate");
    // Over plain HTTP the head is kept as received, so the header order can be checked.
    EXPECT_EQ(recorded.raw["raw_head"].asString(), head);
    std::vector<std::string> order;
    // cpp-httplib's own header container does not keep the order of arrival, so this order shows
    // that the record takes it from the received head.
    for (const auto& header : recorded.headers) {
        order.push_back(header.first);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Host", "User-Agent", "Accept", "Accept-Language",
                                               "Content-Type", "Accept-Encoding",
                                               "Content-Length", "Connection"}));
    gateway_->clear_requests();
    EXPECT_TRUE(gateway_->requests().empty());
}

TEST_F(FakeGatewayTest, HttpsListenersPresentTheirCertificates) {
    // ok speaks of the HTTP exchange, not of the result code, so an empty object is enough to test
    // the connection.
    EXPECT_TRUE(gateway_->post(gateway_->https_url(), "/pay", "{}").ok);
    // The request head is captured on the TLS listener too, after decryption.
    EXPECT_EQ(gateway_->last_request("/pay").raw["raw_head"].asString().rfind("POST /pay ", 0),
              0u);
    EXPECT_TRUE(gateway_->post(gateway_->https_localhost_url(), "/pay", "{}").ok);
    // In this case and the next the client refuses the certificate, so no HTTP request is sent and
    // the server has nothing to record.
    EXPECT_FALSE(gateway_->post(gateway_->https_wrong_host_url(), "/pay", "{}").ok);
    EXPECT_FALSE(gateway_->post(gateway_->https_untrusted_url(), "/pay", "{}").ok);
    std::vector<RecordedRequest> recorded = gateway_->requests();
    // Four posts were made, and the two with an accepted certificate reached the server.
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[0].listener, "https");
}

TEST_F(FakeGatewayTest, SurvivesAnyBytes) {
    // Nesting of 5000 levels is beyond JsonCpp's default limit of 1000. JsonCpp reports that by an
    // exception and not by a plain parse error, so it takes another way through the server.
    std::string nested(5000, '[');
    // The order matters: the check near the end fetches the sixth request to "/pay", index 5, and
    // expects it to be the array. The explicit length in the second entry is needed because of its
    // leading zero byte.
    const std::string bodies[] = {
        "",
        std::string("\x00\xff\xfe{\"a\":", 8),
        nested,
        "{\"a\":\"\\ud800\"}",
        "{\"a\":1e999999}",
        "[\"merId\"]",
        "{\"merId\":\"M\",\"merId\":\"N\"}",
        std::string(70000, 'x'),
    };
    for (const auto& op : kOperations) {
        for (const std::string& body : bodies) {
            // Whatever the body holds, an HTTP answer has to come back. Which result code it
            // carries is not checked here.
            ASSERT_TRUE(post(op.path, body).ok) << op.path;
        }
    }
    // Bytes that are not HTTP (or not TLS) at all.
    const std::string streams[] = {
        "GARBAGE\r\n\r\n",
        std::string("\x00\xff\x16\x03\x01\x00", 6),
        "POST /pay HTTP/1.1\r\nX: " + std::string(100000, 'y') + "\r\n\r\n",
        "POST /pay HTTP/1.1\r\nContent-Length: 99999999\r\n\r\nabc",
        "POST /pay HTTP/1.1\r\nContent-Length: -5\r\n\r\n",
        "POST /pay HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
        "GET /logo/" + std::string(9000, 'a') + " HTTP/1.1\r\n\r\n",
    };
    // The streams go to the TLS port as well, where none of them is a proper handshake. The
    // answers are ignored, and the requests after the loop show that the server still works.
    for (const std::string& url : {gateway_->http_url(), gateway_->https_url()}) {
        int port = std::stoi(url.substr(url.rfind(':') + 1));
        for (const std::string& stream : streams) {
            send_raw(port, stream);
        }
    }
    // A control request with broken JSON is refused with status 400, while a bad body on an
    // operation's path gets a normal reply with an error code in it.
    EXPECT_EQ(gateway_->post(gateway_->http_url(), "/__control/reply", "{").status, 400);
    EXPECT_EQ(gateway_->post(gateway_->http_url(), "/nowhere", "{}").status, 404);
    RecordedRequest array = gateway_->requests("/pay")[5];
    EXPECT_FALSE(array.parsed);
    // 9002 stands apart from the 9001 of a wrong MAC: a body that is valid JSON but no object has
    // no members to verify.
    EXPECT_EQ(text_of(parse(array.reply_body), "resultCode"), "9002");
    EXPECT_NO_THROW(gateway_->control_get("ping"));
}

TEST_F(FakeGatewayTest, ControlRefusesWhatItDoesNotKnow) {
    // The server's refusal reaches the test as an exception, so a mistyped path fails where it is
    // scripted and not later as a puzzling default reply.
    EXPECT_THROW(gateway_->push_reply("/nowhere", Reply()), std::runtime_error);
    // The encoding is checked when the reply is queued, not when it is served.
    EXPECT_THROW(gateway_->push_reply("/pay", Reply().encoding("br")), std::runtime_error);
    EXPECT_THROW(gateway_->control("config", parse("{\"colour\":1}")), std::runtime_error);
    EXPECT_THROW(gateway_->use_merchant_public_key("/no/such/key.pem"), std::runtime_error);
    // The two refused replies above left nothing in the queue.
    EXPECT_EQ(gateway_->pending_replies(), 0);
}

TEST(FakeGatewayLife, DestructorStopsTheServerDuringALongReply) {
    // Held by pointer so that the destructor can be run, and timed, in the middle of the test.
    auto gateway = std::make_unique<FakeGateway>();
    gateway->set_reject_unverified(false);
    // The delay is far longer than the 5 seconds allowed below, so the test passes only if
    // stopping interrupts the wait.
    gateway->push_reply("/pay", Reply().delay(std::chrono::seconds(60)));
    pid_t pid = gateway->pid();
    // The waiting request goes through a client of its own, which outlives the harness.
    std::string url = gateway->http_url();
    // The address is copied into the thread. A reference to the gateway would dangle, because it
    // is destroyed while this request is still waiting.
    std::thread waiting([url] {
        std::string host = "127.0.0.1";
        int port = std::stoi(url.substr(url.rfind(':') + 1));
        httplib::Client client(host, port);
        // Longer than the 5 seconds allowed for the stop, so the request does not end by its own
        // time-out while the destructor is being measured.
        client.set_read_timeout(30);
        client.Post("/pay", "{}", "application/json");
    });
    // The request is recorded before its delay begins. Waiting for the record makes sure that the
    // server has the request in hand when it is told to stop.
    while (gateway->requests("/pay").empty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    auto start = std::chrono::steady_clock::now();
    gateway.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // A std::thread must be joined before it is destroyed, or the program is terminated. The
    // request ends once the stopped server drops the connection.
    waiting.join();
    // Signal 0 sends nothing and just asks whether the process exists. An ended child that nobody
    // has waited for would still count as existing, so ESRCH also shows that the destructor reaped
    // the server.
    EXPECT_EQ(kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

TEST(FakeGatewayLife, ServerEndsWhenTheTestProcessDiesWithoutTheDestructor) {
    // Orphans come to this process, so the ended server can be reaped and seen gone.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    // The abandoned instance's folder goes under one of this test's, removed at the end.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "fake_gateway_orphan-XXXXXX").string();
    // mkdtemp writes the chosen name over the X characters, so from here on pattern holds the real
    // path of the folder.
    ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
    // Carries the server's process id from the forked child to this process, which cannot see the
    // child's memory.
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Set before the gateway is built, so that its temporary files land in the folder this
        // test removes.
        setenv("TMPDIR", pattern.c_str(), 1);
        auto* gateway = new FakeGateway();  // never destroyed: the process just ends
        pid_t server = gateway->pid();
        ssize_t written = write(pipe_fds[1], &server, sizeof server);
        // _exit runs no destructors and no exit handlers, so nothing in the child tells the server
        // to stop. It has to notice the death of its parent by itself.
        _exit(written == sizeof server ? 0 : 1);
    }
    pid_t server = 0;
    ASSERT_EQ(read(pipe_fds[0], &server, sizeof server), static_cast<ssize_t>(sizeof server));
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    int status = 0;
    // Once the child has been reaped, the server has lost its parent and passes to this process,
    // which can then wait for it.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    pid_t reaped = 0;
    while (reaped != server && std::chrono::steady_clock::now() < deadline) {
        // WNOHANG keeps the loop from blocking: the call gives 0 while the server still runs and
        // its process id once it has ended. Ten seconds without that make the expectation below
        // fail instead of hanging the test.
        reaped = waitpid(server, &status, WNOHANG);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(reaped, server);
    // The setting holds for the whole process, so it is put back for the tests that run after this
    // one.
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    std::error_code ignored;
    // The overload with an error code does not throw, so a failed clean-up does not turn into a
    // failed test.
    std::filesystem::remove_all(pattern, ignored);
}

TEST(FakeGatewayLife, FreshKeysBelongToTheInstance) {
    FakeGatewayOptions options;
    options.fresh_keys = true;
    FakeGateway fresh(options);
    FakeGateway shared;
    // Different certificate files show that the instance with fresh keys does not use the key
    // material of the other one.
    EXPECT_NE(fresh.ca_file(), shared.ca_file());
    PostResult result =
        fresh.post(fresh.https_url(), "/user_login", fresh.login_request(kLogin));
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(fresh.last_request("/user_login").verified);
    // The other instance's merchant key is another one.
    ASSERT_TRUE(shared.post(shared.http_url(), "/user_login", fresh.login_request(kLogin)).ok);
    EXPECT_FALSE(shared.last_request("/user_login").verified);
}

}  // namespace
}  // namespace fakegw
