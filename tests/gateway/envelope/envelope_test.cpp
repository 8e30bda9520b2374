// The envelope's steps that need no server: sign strings, the request MAC, field
// encryption, reply parsing, the reply check with its log lines, and the log masks.

#include "gateway/envelope.h"

#include <cctype>
#include <cstdio>
#include <gtest/gtest.h>
#include <iterator>

#include "gateway/digest.h"
#include "gateway/gateway_client.h"
#include "gateway/json_text.h"
#include "platform/codepage.h"
#include "tests/gateway/envelope/test_support.h"

using namespace envelope_test;

namespace {

// 運 (U+904B): its GBK form DF 5C ends in the byte of '\'.
const std::string kYunUtf8 = "\xe9\x81\x8b";
const std::string kYunGbk = "\xdf\x5c";

// The 24 characters are the three 8-byte keys of triple DES, taken as raw bytes. The client holds
// them in Base64, while openssl_decrypt hands the same characters to openssl in hex, so the
// literal in both places has to change together.
std::string des3_key_text() {
    return base64_encode(std::string("0123456789abcdefFEDCBA98"));
}

// Fills in by hand the fields the envelope reads, so no exchange is needed. Both encryption keys
// are the same text, which lets openssl_decrypt open the password and the detail alike. The sign
// type is the switch that the password, detail and reply check tests turn.
GatewayClient signed_in_client(const std::string& sign_type = "YES") {
    GatewayClient client;
    client.config.sign_type = sign_type;
    client.config.version_id = "1.0";
    client.token = "TOKEN-0123456789";
    client.mac_key = "MacKey-abc";
    client.pin_key = des3_key_text();
    client.secret_key = des3_key_text();
    return client;
}

// The plain text of a Base64 triple-DES cipher text, by the openssl command line.
std::string openssl_decrypt(const std::string& cipher_base64) {
    ScratchDir dir;
    int n = 0;
    // The decoder reports the count of decoded bytes through n, and the string is cut to that
    // count before it is written, so that openssl gets whole cipher blocks and nothing after them.
    std::string bytes =
        base64_decode(cipher_base64.data(), static_cast<int>(cipher_base64.size()), false, &n);
    bytes.resize(static_cast<size_t>(n));
    write_bytes(dir.file("c.bin"), bytes);
    std::string plain;
    // Plain des-ede3 is the ECB mode, so no initialisation vector is passed. The key goes in as 48
    // hex digits for 24 bytes, and openssl strips the block padding itself. Its error output is
    // dropped, so a failed decryption shows up as a plain text that differs from the expected one.
    run("openssl enc -d -des-ede3 -nosalt -K " + hex("0123456789abcdefFEDCBA98") + " -in " +
            quoted(dir.file("c.bin")) + " 2>/dev/null",
        &plain);
    return plain;
}

// A log line as the logger writes it, after its time stamp.
std::string line(const std::string& level, const std::string& message) {
    // The text before the level is three characters long. MismatchLineAndLabelledCheckLinesInOrder
    // cuts it off with substr(3), so a change to this prefix has to be carried over there.
    return ":  " + level + " " + message + "\r\n";
}

// Tests here judge the code by the whole text of the log, and some expect it to be empty, so lines
// left by an earlier test would change their outcome. SetUp therefore clears the log before each
// one.
class Envelope : public ::testing::Test {
protected:
    void SetUp() override {
        use_private_log();
        clear_log();
    }
    // Matches the complete line with its line ending, so a message that goes on after the given
    // text does not count. ReplyCheck searches for the mismatch line by its beginning instead,
    // because two MACs follow there.
    bool logged(const std::string& level, const std::string& message) {
        return log_text().find(line(level, message)) != std::string::npos;
    }
    // The two GBK texts are static so that the pointers from c_str() stay valid after the function
    // has returned; with plain locals they would dangle. The log tests spell out the same two
    // messages as their expected text.
    static OperationTexts pay_texts() {
        static const std::string parse = gbk_text("支付数据解析失败");
        static const std::string mismatch = gbk_text("支付接口本地验签失败");
        return OperationTexts{"/pay", "Send pay request:", "Get pay response:", parse.c_str(),
                              mismatch.c_str()};
    }
};

// Names compare by byte value, so upper case comes before lower case: merDepId precedes merId
// because 'D' is less than 'I'. Strings, booleans and null can be signed, null as an empty value.
// A number, object or array as a member makes the build fail, and so does a top level that is
// neither an object nor null.
TEST(SignContentBuild, PairsInByteOrderOfTheNames) {
    struct Row {
        const char* name;
        std::string json;
        bool ok;
        std::string sign_string;
    } rows[] = {
        {"the example", R"({"merId":"M01","accId":"","ordAmt":"100"})", true,
         "accId=&merId=M01&ordAmt=100"},
        {"upper case sorts first",
         R"({"merOrdId":"4","merId":"2","merOrdDate":"3","merDepId":"1"})", true,
         "merDepId=1&merId=2&merOrdDate=3&merOrdId=4"},
        {"& and = go in unchanged", R"({"a":"x&y=z","b":"="})", true, "a=x&y=z&b=="},
        {"escapes are undone", R"({"a":"q\"b\\s\u4e2d"})", true, "a=q\"b\\s\xe4\xb8\xad"},
        {"null and booleans", R"({"n":null,"t":true,"f":false})", true, "f=false&n=&t=true"},
        {"empty object", "{}", true, ""},
        {"JSON null", "null", true, ""},
        {"styled text of the writer", "{\n   \"b\" : \"2\",\n   \"a\" : \"1\"\n}\n", true,
         "a=1&b=2"},
        {"number member", R"({"a":"1","n":5})", false, ""},
        {"object member", R"({"o":{}})", false, ""},
        {"array member", R"({"l":[]})", false, ""},
        {"array", R"(["a"])", false, ""},
        {"string", R"("a")", false, ""},
        {"not JSON", "{\"a\":", false, ""},
        {"empty text", "", false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The old content shows that the output is replaced in every row: a failed build must
        // leave an empty string, not the text from an earlier call.
        std::string out = "stale";
        EXPECT_EQ(sign_content_build(row.json, out), row.ok);
        EXPECT_EQ(out, row.sign_string);
    }
    // GBK bytes, a 0x5C trail byte among them, stand as held.
    Json::Value object(Json::objectValue);
    // The value passes through JSON text on its way, where 0x5C is the escape character. The
    // writer has to escape that trail byte and the reader has to undo it; written bare, it would
    // swallow the character after it, and DF 5C would not come back whole.
    object["name"] = gbk_text("中") + kYunGbk;
    std::string out;
    ASSERT_TRUE(sign_content_build(json_styled_write(object), out));
    EXPECT_EQ(out, "name=" + gbk_text("中") + kYunGbk);
}

TEST_F(Envelope, RequestMacIsMd5OfSignStringAndMacKeyOverTheBytesAsTheyAre) {
    GatewayClient client = signed_in_client();
    Json::Value request(Json::objectValue);
    request["merId"] = "M01";
    request["merDepId"] = "S01";
    request["addiInfo"] = gbk_text("备注") + kYunGbk;
    envelope_add_client_members(request, client, kToken | kVersionId | kSignType);
    // A signContent left from an earlier signing must not enter the sign string, and the new MAC
    // must take its place. The expected string below therefore has no signContent pair.
    request["signContent"] = "old";
    ASSERT_TRUE(envelope_sign_mac(client, request));

    const std::string sign_string = "addiInfo=" + gbk_text("备注") + kYunGbk +
                                    "&merDepId=S01&merId=M01&signType=YES&token=TOKEN-0123456789"
                                    "&versionId=1.0";
    ScratchDir dir;
    // The MAC key follows the last value directly, with no separator and no name of its own. The
    // sign string is written in GBK, as the members hold it, with no conversion before hashing.
    write_bytes(dir.file("m"), sign_string + "MacKey-abc");
    std::string expected;
    // The expected value comes from the command line tools, so it does not lean on md5_base64. It
    // is Base64 of the 16 raw digest bytes, not of their hex form, hence the 24 characters checked
    // below; -w0 keeps a line feed out of the comparison.
    run("openssl dgst -md5 -binary " + quoted(dir.file("m")) + " | base64 -w0", &expected);
    EXPECT_EQ(request["signContent"].asString(), expected);
    EXPECT_EQ(request["signContent"].asString().size(), 24u);

    // Without a sign-in the MAC is over the sign string alone.
    GatewayClient fresh;
    Json::Value bare(Json::objectValue);
    bare["a"] = "1";
    ASSERT_TRUE(envelope_sign_mac(fresh, bare));
    EXPECT_EQ(bare["signContent"].asString(), md5_base64("a=1"));
}

// Signing is stricter than sign_content_build about null: the build turns a null member into "n=",
// while envelope_sign_mac refuses the request, since null is the mark of a failed encryption.
TEST_F(Envelope, RequestThatCannotBeSignedIsRefused) {
    GatewayClient client = signed_in_client();
    Json::Value with_null(Json::objectValue);
    with_null["ordDetail"] = Json::Value(); // what a failed encryption leaves
    Json::Value with_number(Json::objectValue);
    with_number["ordAmt"] = 100;
    Json::Value array(Json::arrayValue);
    for (Json::Value* request : {&with_null, &with_number, &array}) {
        EXPECT_FALSE(envelope_sign_mac(client, *request));
        // A refused request must not carry a MAC. The isObject test has to come first, because
        // isMember may be called on an object or null but not on the array in this list.
        EXPECT_FALSE(request->isObject() && request->isMember("signContent"));
    }
    // Nothing is posted: the exchange stops before the send line.
    OperationTexts texts = pay_texts();
    ReplyLocals reply;
    client.config.server_url = "http://127.0.0.1:1";
    EXPECT_EQ(envelope_exchange(client, texts, with_null, {}, reply), 0);
    // With a brace after the label, the search looks for a send line that carries the request's
    // JSON. The "not sent" line starts with the same label, so the label alone would not tell the
    // two apart.
    EXPECT_EQ(log_text().find("Send pay request:{"), std::string::npos);
    EXPECT_NE(log_text().find("Send pay request: not sent"), std::string::npos);
}

// Encryption depends on the exact text "YES". Under it an empty password removes the member, while
// an empty detail is still encrypted and sent. Under any other value in the table both go in as
// plain text, even when empty.
TEST_F(Envelope, PasswordAndDetailByTheSignType) {
    struct Row {
        const char* name;
        std::string sign_type;
        std::string password;
        std::string detail;
        bool has_password;
        bool encrypted;
    } rows[] = {
        {"YES, a password", "YES", "123456", gbk_text("[{\"名称\":\"药\"}]"), true, true},
        {"YES, no password: member left out", "YES", "", "", false, true},
        {"other sign type: plain", "NO", "123456", "[]", true, false},
        {"other sign type, empty password still sent", "NO", "", "", true, false},
        {"lower-case yes is not YES", "yes", "", "x", true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GatewayClient client = signed_in_client(row.sign_type);
        Json::Value request(Json::objectValue);
        // A value is already there, so the row without a password shows that the member is really
        // removed, and the other rows show that it is overwritten.
        request["payPwd"] = "left from before";
        envelope_set_password(request, client, row.password);
        envelope_set_detail(request, client, "ordDetail", row.detail);
        // Membership is tested before payPwd is read through operator[], since that operator adds
        // a missing member to a non-const value and would hide its absence.
        ASSERT_EQ(request.isMember("payPwd"), row.has_password);
        const std::string detail = request["ordDetail"].asString();
        if (row.encrypted) {
            EXPECT_EQ(openssl_decrypt(detail), row.detail);
            // Padding fills an empty text up to one block of 8 bytes, which is 12 characters in
            // Base64.
            EXPECT_GE(detail.size(), 12u); // an empty text is one block
            if (row.has_password) {
                EXPECT_EQ(openssl_decrypt(request["payPwd"].asString()), row.password);
            }
        } else {
            EXPECT_EQ(detail, row.detail);
            EXPECT_EQ(request["payPwd"].asString(), row.password);
        }
    }
}

// Before any sign-in, or after one that handed out no key, nothing is encrypted under an
// empty key: the member becomes null and the request is refused.
TEST_F(Envelope, NoKeyNoEncryptedMember) {
    GatewayClient client = signed_in_client();
    // The sign type stays "YES", so both setters still take the encrypting path and meet the empty
    // keys there.
    client.pin_key.clear();
    client.secret_key.clear();
    Json::Value request(Json::objectValue);
    envelope_set_password(request, client, "123456");
    envelope_set_detail(request, client, "ordDetail", "[]");
    EXPECT_TRUE(request["payPwd"].isNull());
    EXPECT_TRUE(request["ordDetail"].isNull());
    EXPECT_FALSE(envelope_sign_mac(client, request));
}

// A reply has to be an object, or null, which counts as an object without members. The deeply
// nested rows must end as an ordinary parse failure with its log line, not as an exception or an
// exhausted stack.
TEST_F(Envelope, RepliesThatAreNoObjectFailWithTheParseLine) {
    struct Row {
        const char* name;
        std::string bytes;
        int result;
    } rows[] = {
        {"not JSON", "<html>502</html>", 0},
        {"empty body", "", 0},
        {"array", "[{\"resultCode\":\"0000\"}]", 0},
        {"string", "\"0000\"", 0},
        {"number", "0", 0},
        {"boolean", "true", 0},
        {"deep nesting", std::string(100000, '[') + std::string(100000, ']'), 0},
        {"deep object nesting", std::string(50000, '{'), 0},
        {"JSON null: no members", "null", 1},
        {"object", "{\"resultCode\":\"0000\"}", 1},
        {"object, trailing bytes as the reader allows", "{\"resultCode\":\"1\"} xx", 1},
    };
    const OperationTexts texts = pay_texts();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one test and so one log. Without this, the parse line of a failing row
        // would still be found in the rows that succeed after it.
        clear_log();
        ReplyLocals reply;
        EXPECT_EQ(envelope_parse(texts, row.bytes, reply), row.result);
        // Holds after a failure too, so callers can look up members without asking first whether
        // the parse went well.
        EXPECT_TRUE(reply.json().isObject());
        EXPECT_EQ(logged("VEMTORA_LOG_ERROR", gbk_text("支付数据解析失败")), row.result == 0);
    }
}

// get gives the GBK form and utf8 the bytes as received. Both give an empty string for a member
// that is missing or is not a JSON string, so a caller cannot tell these cases from an empty
// value.
TEST_F(Envelope, ReplyLocalsAreTypeCheckedAndConvertedToGbk) {
    ReplyLocals reply;
    Json::Value parsed;
    ASSERT_TRUE(json_parse("{\"resultDesc\":\"\xe4\xb8\xad" + kYunUtf8 +
                               "\",\"ordAmt\":100,\"ordSeq\":{\"a\":\"b\"},\"ordStat\":null,"
                               "\"userId\":[\"u\"],\"ok\":true,\"zero\":\"a\\u0000b\"}",
                           parsed));
    reply.set_json(parsed);
    EXPECT_EQ(reply.get("resultDesc"), "\xd6\xd0" + kYunGbk);
    EXPECT_EQ(reply.utf8("resultDesc"), "\xe4\xb8\xad" + kYunUtf8);
    for (const char* name : {"ordAmt", "ordSeq", "ordStat", "userId", "ok", "missing"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(reply.get(name), "");
        EXPECT_EQ(reply.utf8(name), "");
    }
    // The length is given because the value holds a zero byte; built from the bare literal, the
    // expected string would end after "a".
    EXPECT_EQ(reply.get("zero"), std::string("a\0b", 3));
    // Setting something other than an object leaves an empty object, and the members of the
    // earlier reply are gone.
    reply.set_json(Json::Value(Json::arrayValue));
    EXPECT_TRUE(reply.json().isObject());
    EXPECT_EQ(reply.get("resultDesc"), "");
}

// The reply check over a parsed reply: when it applies, what it signs, what it logs.
struct CheckRow {
    const char* name;
    std::string sign_type;
    std::string reply_json;   // UTF-8, as the server sends it
    // Kept apart from reply_json so that a row can have the server sign other text than it sends.
    // When it is not empty, the test works out the MAC and adds it to the reply.
    std::string server_signs; // the sign string the server MACs; "" when no MAC is set
    // The flag decides what happens when the reply has no string under the name: with true the
    // member enters as "name=", with false it is left out. The members resultCode and resultDesc
    // take part without being listed.
    std::vector<CheckMember> members;
    int result;
    // In GBK, unlike server_signs, because the MAC is computed over UTF-8 and the log is written
    // in GBK. A character GBK lacks is logged as '?' and the MAC still matches.
    std::string logged_sign_string; // "" when no check runs
};

// googletest finds this by argument lookup and uses it to print the parameter, so a failure shows
// the row's name instead of a dump of the struct's bytes.
void PrintTo(const CheckRow& row, std::ostream* os) {
    *os << row.name;
}

// The fixture brings the private log and pay_texts, and the interface adds GetParam. Taking the
// interface by itself avoids a second copy of the Test base class.
class ReplyCheck : public Envelope, public ::testing::WithParamInterface<CheckRow> {};

TEST_P(ReplyCheck, Runs) {
    const CheckRow& row = GetParam();
    GatewayClient client = signed_in_client(row.sign_type);
    std::string text = row.reply_json;
    if (!row.server_signs.empty()) {
        const std::string mac = md5_base64(row.server_signs + "MacKey-abc");
        // Cuts the closing brace and appends the MAC as the last member: {"a":"b"} becomes
        // {"a":"b","signContent":"..."}. This needs reply_json to end exactly in '}' and to hold
        // at least one member, or the added comma would break the JSON.
        text = text.substr(0, text.size() - 1) + ",\"signContent\":\"" + mac + "\"}";
    }
    ReplyLocals reply;
    Json::Value parsed;
    ASSERT_TRUE(json_parse(text, parsed)) << text;
    reply.set_json(parsed);
    EXPECT_EQ(envelope_check(client, pay_texts(), reply, row.members), row.result);
    const std::string log = log_text();
    if (row.logged_sign_string.empty()) {
        // When no check applies, nothing at all may be logged, so the whole log is compared and
        // not searched for one line.
        EXPECT_EQ(log, "");
    } else {
        EXPECT_NE(log.find(line("VEMTORA_LOG_INFO", row.logged_sign_string)), std::string::npos)
            << log;
    }
    const std::string mismatch_start =
        ":  VEMTORA_LOG_ERROR " + gbk_text("支付接口本地验签失败") + ": remote ";
    const bool mismatch = log.find(mismatch_start) != std::string::npos;
    // The mismatch line and a result of 0 go together in both directions. A missing signContent,
    // or one that is a number, counts as a mismatch as well.
    EXPECT_EQ(mismatch, row.result == 0) << log;
}

const std::vector<CheckMember> kPayLike = {{"ordStat", false}, {"signType", false}};
// With reqFlag sent as the number 5 and ordId absent, both still enter, as "ordId=&reqFlag=". The
// same number under a name flagged false would leave no trace in the sign string.
const std::vector<CheckMember> kAlways = {{"ordId", true}, {"reqFlag", true}};

INSTANTIATE_TEST_SUITE_P(
    Envelope, ReplyCheck,
    ::testing::Values(
        CheckRow{"matching MAC", "YES",
                 R"({"resultCode":"0000","resultDesc":"ok","ordStat":"00","signType":"YES"})",
                 "ordStat=00&resultCode=0000&resultDesc=ok&signType=YES", kPayLike, 1,
                 "ordStat=00&resultCode=0000&resultDesc=ok&signType=YES"},
        CheckRow{"MAC over other text", "YES", R"({"resultCode":"0000","resultDesc":"ok"})",
                 "resultCode=0000&resultDesc=other", kPayLike, 0, "resultCode=0000&resultDesc=ok"},
        CheckRow{"no signContent", "YES", R"({"resultCode":"0000","resultDesc":"ok"})", "",
                 kPayLike, 0, "resultCode=0000&resultDesc=ok"},
        CheckRow{"signContent a number", "YES",
                 R"({"resultCode":"0000","resultDesc":"ok","signContent":7})", "", kPayLike, 0,
                 "resultCode=0000&resultDesc=ok"},
        CheckRow{"empty desc and missing always-members enter as name=", "YES",
                 R"({"resultCode":"0000","reqFlag":5})",
                 "ordId=&reqFlag=&resultCode=0000&resultDesc=", kAlways, 1,
                 "ordId=&reqFlag=&resultCode=0000&resultDesc="},
        CheckRow{"wrong-type optional member is left out", "YES",
                 R"({"resultCode":"0000","resultDesc":"ok","ordStat":{"x":"00"}})",
                 "resultCode=0000&resultDesc=ok", kPayLike, 1, "resultCode=0000&resultDesc=ok"},
        CheckRow{"UTF-8 values, one with a 0x5C trail byte in GBK", "YES",
                 "{\"resultCode\":\"0000\",\"resultDesc\":\"\xe6\x88\x90" + kYunUtf8 + "\"}",
                 "resultCode=0000&resultDesc=\xe6\x88\x90" + kYunUtf8, kPayLike, 1,
                 "resultCode=0000&resultDesc=" + gbk_text("成") + kYunGbk},
        CheckRow{"a character GBK lacks still checks", "YES",
                 "{\"resultCode\":\"0000\",\"resultDesc\":\"ok\xf0\x9f\x98\x80\"}",
                 "resultCode=0000&resultDesc=ok\xf0\x9f\x98\x80", kPayLike, 1,
                 "resultCode=0000&resultDesc=ok?"},
        CheckRow{"other result code: no check", "YES",
                 R"({"resultCode":"9999","resultDesc":"refused"})", "", kPayLike, 1, ""},
        CheckRow{"result code a number: no check", "YES", R"({"resultCode":0,"resultDesc":"x"})",
                 "", kPayLike, 1, ""},
        CheckRow{"sign type not YES: no check", "yes", R"({"resultCode":"0000","resultDesc":"ok"})",
                 "", kPayLike, 1, ""}),
    [](const ::testing::TestParamInfo<CheckRow>& info) {
        // googletest accepts letters, digits and underscores in these names, so "no signContent"
        // becomes "no_signContent". Row names must still differ after the replacement, as
        // duplicates are rejected. The cast keeps a negative char away from isalnum, where it
        // would be undefined.
        std::string name;
        for (const char* c = info.param.name; *c; ++c) {
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        }
        return name;
    });

// With the three labels set, the check logs the signed object, the sign string under its own label
// and again as an info line, the local MAC, and last the mismatch with both MACs.
TEST_F(Envelope, MismatchLineAndLabelledCheckLinesInOrder) {
    GatewayClient client = signed_in_client();
    OperationTexts texts = pay_texts();
    texts.check_object_label = "VEMTORA_sign_content_build";
    texts.to_be_verify_label = "VEMTORA_toBeVerify";
    texts.local_mac_label = "VEMTORA LOCAL_SIGN";
    ReplyLocals reply;
    Json::Value parsed;
    ASSERT_TRUE(
        json_parse(R"({"resultCode":"0000","resultDesc":"ok","signContent":"bad"})", parsed));
    reply.set_json(parsed);
    EXPECT_EQ(envelope_check(client, texts, reply, {{"ordId", true}}), 0);

    // The absent ordId enters as an empty pair, and the MAC key is joined straight to the last
    // value, giving "resultDesc=okMacKey-abc".
    const std::string local = md5_base64("ordId=&resultCode=0000&resultDesc=okMacKey-abc");
    const std::string expected[] = {
        line("VEMTORA_sign_content_build",
             "{\n   \"ordId\" : \"\",\n   \"resultCode\" : \"0000\",\n   \"resultDesc\" : "
             "\"ok\"\n}\n")
            .substr(3),
        line("VEMTORA_toBeVerify", "ordId=&resultCode=0000&resultDesc=ok").substr(3),
        line("VEMTORA_LOG_INFO", "ordId=&resultCode=0000&resultDesc=ok").substr(3),
        line("VEMTORA LOCAL_SIGN", local).substr(3),
        line("VEMTORA_LOG_ERROR",
             gbk_text("支付接口本地验签失败") + ": remote bad VS local " + local)
            .substr(3),
    };
    std::string log = log_text();
    // The logger writes every line feed as CR LF.
    size_t at = 0;
    for (std::string want : expected) {
        // Puts a CR before each LF that lacks one. After an insertion the LF sits at p + 1, so a
        // step of 2 moves past it; a step of 1 would find the same LF again. The styled object's
        // ending "}" LF CR LF becomes "}" CR LF CR LF.
        for (size_t p = 0; (p = want.find('\n', p)) != std::string::npos; p += 2) {
            if (p == 0 || want[p - 1] != '\r') {
                want.insert(p, "\r");
            }
        }
        SCOPED_TRACE(want);
        // Each search starts where the last match ended, so the lines must appear in this order,
        // though other text may stand between them.
        const size_t found = log.find(want, at);
        ASSERT_NE(found, std::string::npos) << log;
        at = found + want.size();
    }
    // The sign string is logged before the MAC key is joined to it; the key itself must not reach
    // the log.
    EXPECT_EQ(log.find("MacKey-abc"), std::string::npos);
}

// Text the reader parses with a secret in it comes out as the masked reading, written out
// again; text without one, or text that does not parse, as it is but for the secrets.
TEST(EnvelopeMasks, TextMaskKeepsEverythingButTheSecrets) {
    // Two kinds of mask appear. Passwords, tokens and keys become six stars whatever their length.
    // Account and certificate numbers keep their last four characters behind one star for each
    // hidden one, so 16 digits give 12 stars and "2233". A number of four characters or fewer, or
    // one with a quote in it, is starred whole. In text that does not parse, long digit runs are
    // starred too: eight digits are hidden under merOrdDate, while the five of ordAmt stay.
    struct Row {
        const char* name;
        std::string text;
        std::string masked;
    } rows[] = {
        {"styled request",
         "{\n   \"accId\" : \"6222020200112233\",\n   \"payPwd\" : \"a8Kx==\",\n   \"token\" : "
         "\"T\"\n}\n",
         "{\n   \"accId\" : \"************2233\",\n   \"payPwd\" : \"******\",\n   \"token\" : "
         "\"******\"\n}\n"},
        {"compact reply with keys",
         R"({"macKey":"m","pinKey":"p==","secretKey":"s","resultDesc":"token"})",
         "{\n   \"macKey\" : \"******\",\n   \"pinKey\" : \"******\",\n   \"resultDesc\" : "
         "\"token\",\n   \"secretKey\" : \"******\"\n}\n"},
        {"empty values stay empty", R"({"payPwd":"","certNo":""})", R"({"payPwd":"","certNo":""})"},
        {"short number masked whole", R"({"certNo":"1234"})", "{\n   \"certNo\" : \"****\"\n}\n"},
        {"quotes masked whole", R"({"accNo":"12\"3456"})", "{\n   \"accNo\" : \"*******\"\n}\n"},
        {"number in place of a text", R"({"certNo": 110101199003074512, "a":1})",
         "{\n   \"a\" : 1,\n   \"certNo\" : \"******\"\n}\n"},
        {"names inside values are no members", R"({"resultDesc":"\"token\":\"x\""})",
         R"({"resultDesc":"\"token\":\"x\""})"},
        {"cut text", R"({"payAccount":"62220202)", R"({"payAccount":"******)"},
        {"not JSON at all", "502 Bad Gateway", "502 Bad Gateway"},
        {"sign-in key in a nested object", R"({"a":{"pinKey":"p"}})",
         "{\n   \"a\" : {\n      \"pinKey\" : \"******\"\n   }\n}\n"},
        {"escaped digits in a value", R"({"accId":"\u0036222021234567890123"})",
         "{\n   \"accId\" : \"***************0123\"\n}\n"},
        {"a secret-looking member in a comment",
         "{\"a\":\"b\" /* \"accId\":\"6222021234567890123\" */}",
         "{\"a\":\"b\" /* \"accId\":\"***************0123\" */}"},
        {"cut text: long digit runs", R"({"merOrdDate":"20270102","ordAmt":"12345)",
         R"({"merOrdDate":"********","ordAmt":"12345)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(envelope_mask_text(row.text), row.masked);
    }
}

// Every secret member's name under the spellings the reader reads as that name (escapes of
// any of its letters, in either case of hex), in text that parses and in text cut short: the
// value never shows, and where the text parses the masked text still reads as the member.
TEST(EnvelopeMasks, NamesCountAsTheReaderReadsThem) {
    struct Secret {
        const char* name;
        // True for the numbers that stay recognisable by their last four digits, false for the
        // secrets replaced by a fixed six stars.
        bool keeps_last_four;
    };
    const Secret secrets[] = {{"payPwd", false}, {"token", false},     {"macKey", false},
                              {"pinKey", false}, {"secretKey", false}, {"payAccount", false},
                              {"pwd", false},    {"accId", true},      {"accNo", true},
                              {"certNo", true},  {"shangbaoNo", true}};
    const std::string value = "6222021234567890123";
    auto escaped = [](char c, bool upper) {
        char hex[8];
        std::snprintf(hex, sizeof hex, upper ? "\\u%04X" : "\\u%04x",
                      static_cast<unsigned char>(c));
        return std::string(hex);
    };
    std::string escaped_value;
    for (char c : value) {
        escaped_value += escaped(c, false);
    }
    for (const Secret& secret : secrets) {
        const std::string name = secret.name;
        std::vector<std::string> spellings = {name};
        std::string all_escaped;
        for (size_t i = 0; i < name.size(); ++i) {
            spellings.push_back(name.substr(0, i) + escaped(name[i], i % 2 == 0) +
                                name.substr(i + 1));
            all_escaped += escaped(name[i], true);
        }
        spellings.push_back(all_escaped);
        for (const std::string& spelling : spellings) {
            for (const std::string& written : {value, escaped_value}) {
                const std::string member = "\"" + spelling + "\":\"" + written + "\"";
                const std::string whole = R"({"operationCode":"00","merId":"M1",)" + member + "}";
                const std::string nested = R"({"a":[{"b":1},{)" + member + "}]}";
                const std::string commented = R"({"merId":"M1","x":1 /* , */ ,)" + member + "}";
                // The order matters: the first three texts parse and the last three do not, and
                // the check on t below relies on it. Cutting six characters more than the brace
                // takes the closing quote and five characters of the value, so a plain value ends
                // in "45678" and an escaped one in the middle of its last escape, after the
                // backslash.
                const std::string texts[] = {
                    whole,
                    nested,
                    commented,
                    whole.substr(0, whole.size() - 1),             // cut after the value
                    whole.substr(0, whole.size() - 1 - 6),         // cut inside the value
                    R"({"merId":"M1",)" + member + R"(,"payPwd")", // broken after it
                };
                for (size_t t = 0; t < std::size(texts); ++t) {
                    SCOPED_TRACE(texts[t]);
                    const std::string masked = envelope_mask_text(texts[t]);
                    // Looks for each run of six digits from the value. The last four may show by
                    // design, so a search for shorter runs would fail on a correct mask.
                    for (size_t at = 0; at + 6 <= value.size(); ++at) {
                        ASSERT_EQ(masked.find(value.substr(at, 6)), std::string::npos) << masked;
                    }
                    // The same test for the escaped value: 36 characters are the escapes of its
                    // first six digits.
                    ASSERT_EQ(masked.find(escaped_value.substr(0, 36)), std::string::npos)
                        << masked;
                    if (t < 3) {
                        Json::Value parsed;
                        ASSERT_TRUE(json_parse(masked, parsed)) << masked;
                        // In the nested text the secret sits in the second element of the array.
                        // It is looked up by its plain name, so an escaped spelling has to read as
                        // the same member after masking.
                        const Json::Value& holder = t == 1 ? parsed["a"][1] : parsed;
                        EXPECT_EQ(holder[name].asString(),
                                  secret.keeps_last_four ? "***************0123" : "******");
                    }
                }
            }
        }
    }
}

// Masking goes by the member's name, not by what the value looks like: "bonus" under accId becomes
// "*onus", and the number under token becomes six stars. The argument itself must stay as it was,
// because the same object may still have to be sent after its masked form is logged.
TEST(EnvelopeMasks, MemberMaskOnACopy) {
    Json::Value object(Json::objectValue);
    object["certNo"] = "110101199003074512";
    object["shangbaoNo"] = "SB00012345";
    object["accId"] = "bonus";
    object["token"] = 5;
    object["merId"] = "M01";
    const Json::Value masked = envelope_mask_members(object);
    EXPECT_EQ(masked["certNo"].asString(), "**************4512");
    EXPECT_EQ(masked["shangbaoNo"].asString(), "******2345");
    EXPECT_EQ(masked["accId"].asString(), "*onus");
    EXPECT_EQ(masked["token"].asString(), "******");
    EXPECT_EQ(masked["merId"].asString(), "M01");
    EXPECT_EQ(object["certNo"].asString(), "110101199003074512");
}

} // namespace
