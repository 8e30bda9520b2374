// The assistant's payment and receipt pieces that need no window: amounts, order ids and
// nonces, the function page, the pay request, the payment method and the receipt's lines.
#include <gtest/gtest.h>

#include <climits>
#include <json/value.h>
#include <set>

#include "assistant/assistant.h"
#include "gateway/gateway.h"
#include "platform/platform.h"
#include "tests/assistant/assistant_support.h"
#include "tests/assistant/recording_canvas.h"
#include "tests/fakes/gateway/crypto_util.h"
#include "tests/service/program_run.h"

namespace {

using assist_test::gbk;

// Checks the parts of a payment that work on plain text and numbers, comparing their results with
// tables and literal texts. Amounts in yuan become fen, order ids and nonces must keep a format
// without repeating, and the function page and its signature are built from one FuncPageFields.
// The payment method is looked up by its code, directly or through a result file, and the receipt
// is drawn on a RecordingCanvas that keeps font, place and text of each line. Tests that need a
// key or a result file put it in place before the call.
struct AmountRow {
    const char* text;
    int fen; // 0: refused
};

// The amount table: yuan with at most two decimals; 64-bit arithmetic and a limit of
// 2147483647 fen, so no digit string overflows.
TEST(ParseAmount, TakesYuanWithTwoDecimalsUpToTheLimit) {
    // A digit has to stand before the point, but decimals may be missing after it: "12." is 1200
    // and ".5" is refused. A single decimal counts tens of fen, so "12.5" is 1200 + 50. Zero
    // amounts also give 0, so the result alone does not tell "0.0" from a refused text.
    const AmountRow rows[] = {
        {"12", 1200},
        {"12.", 1200},
        {"12.5", 1250},
        {"12.05", 1205},
        {"0.01", 1},
        {"0", 0},
        {"0.0", 0},
        {"00.00", 0},
        {".5", 0},
        {"1.234", 0},
        {"1.2.3", 0},
        {"-1", 0},
        {"1,5", 0},
        {" 12", 0},
        {"", 0},
        {"21474836.47", 2147483647},
        {"21474836.48", 0},
        {"21474837", 0},
        // would wrap a 32-bit product into a small positive amount
        {"42949673", 0},
        {"18446744073709551617", 0},
        {"99999999999999999999999999.99", 0},
    };
    // Worked overflows: 42949673 yuan is 4294967300 fen, of which a 32-bit product keeps 4;
    // 18446744073709551617 is 2 to the power of 64 plus 1 and would wrap to 1 in 64 bits. The
    // range therefore has to be checked before a value can wrap.
    for (const AmountRow& row : rows) {
        SCOPED_TRACE(std::string("\"") + row.text + "\"");
        EXPECT_EQ(CDlgAssistCashNew::parse_amount(row.text), row.fen);
    }
}

TEST(OrderIds, TwoInTheSameSecondDifferAndKeepTheFormat) {
    // Taken once, so all 2000 ids share one time and their differences must come from something
    // other than the argument.
    std::time_t now = std::time(nullptr);
    std::set<std::string> ids;
    for (int i = 0; i < 2000; ++i) {
        std::string id = new_merchant_order_id(now);
        // Stops the test on a wrong size, because the next line indexes the id.
        ASSERT_EQ(id.size(), 20u) << id;
        EXPECT_EQ(id[0], 'P');
        // The search starts behind the P, so the other 19 characters must be digits.
        EXPECT_EQ(id.find_first_not_of("0123456789", 1), std::string::npos) << id;
        // insert reports false for an id already in the set, which catches a repeat of any earlier
        // id and not just of the one before.
        EXPECT_TRUE(ids.insert(id).second) << "repeated " << id;
    }
}

TEST(Nonces, AreDigitsAndDifferWithinOneSecond) {
    std::string first = random_digits(10);
    // Drawn right after the first, so a generator seeded anew from a clock in seconds would almost
    // certainly give the same digits.
    std::string second = random_digits(10);
    EXPECT_EQ(first.size(), 10u);
    EXPECT_EQ(first.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_NE(first, second); // one chance in ten thousand million of a false failure
}

TEST(FuncPage, EscapesEveryOutsideValueAndKeepsOrdinaryIds) {
    EXPECT_EQ(html_escape("M0001"), "M0001");
    // The ampersand that an escape itself brings in must not be escaped once more; each special
    // character becomes one entity.
    EXPECT_EQ(html_escape("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e&#39;f");
    // The values are given by position, and the expected page shows where each one lands: "1001"
    // in funcCode, "D01" in merDepId. The address brings the slash that stands before
    // queryFuncInfo.
    FuncPageFields fields{"http://127.0.0.1:8080/", "1001", "M0001", "D01", "20261226120000123",
                          "0123456789"};
    // The whole page is compared, down to its double blanks. The signature is passed in ready-made
    // and lands in signContent, and the script at the end submits the form without a click.
    EXPECT_EQ(build_func_page(fields, "c2lnbg=="),
              "<html><head></head><body><form  action=\"http://127.0.0.1:8080/queryFuncInfo\" "
              "method=\"post\"><input type=\"hidden\" name=\"merId\" value=\"M0001\"/>"
              "<input type=\"hidden\" name=\"merDepId\" value=\"D01\"/>"
              "<input type=\"hidden\" name=\"timestamp\" value=\"20261226120000123\"/>"
              "<input type=\"hidden\" name=\"rand\" value=\"0123456789\"/>"
              "<input type=\"hidden\" name=\"funcCode\" value=\"1001\"/>"
              "<input type=\"hidden\" name=\"version\" value=\"1.0\"/>"
              "<input type=\"hidden\"  name=\"signContent\" value=\"c2lnbg==\"/>"
              "</form><script type=\"text/javascript\">document.forms[0].submit();</script>"
              "</body></html>");
    // The quote would end the value attribute and the rest would open an element of its own;
    // escaped, the id stays text inside the attribute.
    fields.mer_id = "\"><script>x()</script>";
    std::string page = build_func_page(fields, "");
    EXPECT_EQ(page.find("<script>x"), std::string::npos);
    EXPECT_NE(page.find("value=\"&quot;&gt;&lt;script&gt;x()&lt;/script&gt;\""),
              std::string::npos);
    // For these schemes, and for no address, the result is an empty string instead of a form that
    // posts there. The https address after the loop gives a page with the other fields unchanged,
    // so it is the address that decides.
    for (const char* url : {"file:///etc/", "javascript:alert(1)//", "ftp://host/", ""}) {
        SCOPED_TRACE(url);
        fields.assistant_url = url;
        EXPECT_EQ(build_func_page(fields, ""), "");
    }
    fields.assistant_url = "https://service.example/";
    EXPECT_NE(build_func_page(fields, ""), "");
}

TEST(FuncPage, SignsTheSortedFieldsWithTheMerchantsKey) {
    RUN_IN_OWN_FOLDER();
    // The path of the new key file comes back, and an empty one would mean there is no key to test
    // with.
    std::string key = assist_test::install_key_file("M0001");
    ASSERT_FALSE(key.empty());
    FuncPageFields fields{"http://127.0.0.1/", "1003", "M0001", "D01", "2026122612000042",
                          "9876543210"};
    // The names stand in byte order, which puts merDepId before merId because D sorts before I.
    // The fixed version is signed too, while the address is not part of the text.
    std::string sign_string = func_page_sign_string(fields);
    EXPECT_EQ(sign_string, "funcCode=1003&merDepId=D01&merId=M0001&rand=9876543210&"
                           "timestamp=2026122612000042&version=1.0");
    std::string signature = func_page_signature(fields, key);
    std::string raw;
    // Undoes the signing step by step: decode the base64, load the key from the same file, then
    // verify the raw bytes as RSA with SHA-1 over the sign string. A signature over the fields in
    // another order would fail here.
    ASSERT_TRUE(fakegw::base64_decode(signature, &raw)) << signature;
    std::string error;
    fakegw::PkeyPtr pkey = fakegw::load_private_key_file(key, &error);
    ASSERT_TRUE(pkey) << error;
    EXPECT_TRUE(fakegw::rsa_sha1_verify(pkey.get(), sign_string, raw));
    // no key: an empty signature, which the service refuses
    EXPECT_EQ(func_page_signature(fields, exe_path("missing_pri.pem")), "");
    EXPECT_EQ(func_page_signature(fields, ""), "");
}

struct ChannelRow {
    const char* ord_seq;
    const char* name;
};

TEST(PayChannelName, NamesTheMethodByTheFirstTwoCharacters) {
    // Two characters decide and the rest is ignored, so "UQ" alone is enough. "W" is too short,
    // "wx1" differs in case and "ZZ1" is unknown; like the empty text they give an empty name.
    const ChannelRow rows[] = {
        {"00123", "Ombrix保险支付"}, {"CA1", "现金"},       {"AL1", "支付宝"},
        {"WX2026", "微信"},          {"UP1", "银联钱包"},   {"BD1", "百度钱包"},
        {"JD1", "京东钱包"},         {"PA1", "平安付壹卡会"}, {"QQ1", "QQ钱包"},
        {"LK1", "拉卡拉银行卡"},     {"BP1", "翼支付"},     {"UM1", "银联刷卡ums"},
        {"PK1", "普康卡"},           {"UQ1", "银联二维码"}, {"UQ", "银联二维码"},
        {"W", ""},                   {"", ""},              {"wx1", ""},
        {"ZZ1", ""},
    };
    for (const ChannelRow& row : rows) {
        SCOPED_TRACE(row.ord_seq);
        EXPECT_EQ(pay_channel_name_of(row.ord_seq), gbk(row.name));
    }
}

struct FileRow {
    const char* name;
    const char* text; // null: no file
    const char* name_expected;
};

// The method comes from the result file only when the file is this payment's.
TEST(PayChannelName, ReadsTheResultFileOfThisPaymentOnly) {
    RUN_IN_OWN_FOLDER();
    const std::string order = "P2026122612000012345";
    // The second row holds a usable "WX1" but another order id, and must give no name: a file left
    // by an earlier payment may not decide the method of this one. A number as ordSeq, broken JSON
    // and an array at the top have to end in an empty name too.
    const FileRow rows[] = {
        {"this payment", "{\r\n   \"merOrdId\" : \"P2026122612000012345\",\r\n"
                         "   \"ordSeq\" : \"WX0001\"\r\n}\r\n", "微信"},
        {"another payment's file", "{\"merOrdId\":\"P2026122612000099999\",\"ordSeq\":\"WX1\"}",
         ""},
        {"no merOrdId", "{\"ordSeq\":\"WX1\"}", ""},
        {"ordSeq a number", "{\"merOrdId\":\"P2026122612000012345\",\"ordSeq\":12}", ""},
        {"not JSON", "ordSeq=WX1", ""},
        {"an array", "[\"WX1\"]", ""},
        {"no file", nullptr, ""},
    };
    // The rows write into this folder, so it has to exist before the first of them.
    platform::make_dir(exe_path("temp"));
    for (const FileRow& row : rows) {
        SCOPED_TRACE(row.name);
        std::string path = exe_path("temp/payresp.txt");
        // The last row writes no file and would otherwise find that of the row before.
        platform::remove_file(path);
        if (row.text) {
            assist_test::write_file(path, row.text);
        }
        EXPECT_EQ(pay_channel_name_in_file(path, CString(order)), gbk(row.name_expected));
    }
}

using assist_test::RecordingCanvas;

// amount is a count of fen in digits and yuan is the text printed for it; "1" has to be filled up
// with zeros to become 0.01.
struct ReceiptCase {
    const char* amount;
    const char* yuan;
};

TEST(Receipt, DrawsFifteenLinesWithTheirFontsAndPlaces) {
    const std::string dashes = "- - - - - - - - - - - - - - - - - - - - - - - -";
    for (const ReceiptCase& amount : {ReceiptCase{"1205", "12.05"}, ReceiptCase{"100", "1.00"},
                                      ReceiptCase{"1", "0.01"}}) {
        SCOPED_TRACE(amount.amount);
        ReceiptFields fields;
        fields.amount = amount.amount;
        fields.mer_ord_id = "P2026122612000012345";
        fields.mer_name = gbk("康民药房");
        fields.dep_name = gbk("城东店");
        fields.channel = gbk("微信");
        fields.printed_at = "2026-12-26 12:00:01";
        RecordingCanvas canvas;
        draw_receipt(canvas, fields);
        const std::string yuan = amount.yuan;
        // Each entry is font size, x, y and text, in drawing order. The item line shows the amount
        // twice, as price and as sum, since its count is x1.
        const RecordingCanvas::Line expected[] = {
            {16, 60, 0, gbk("Ombrix收银凭条")},
            {12, 0, 30, dashes},
            {12, 0, 50, "2026-12-26 12:00:01"},
            {12, 0, 80, gbk("商户：康民药房")},
            {12, 0, 110, gbk("门店：城东店")},
            {12, 0, 140, gbk("订单号：") + "P2026122612000012345"},
            {12, 0, 170, gbk("支付方式：微信")},
            {12, 0, 190, dashes},
            {12, 0, 210, gbk("名称       单价      数量     金额")},
            {12, 0, 230, dashes},
            {12, 0, 250, gbk("其他    ") + yuan + "    x1     " + yuan},
            {16, 20, 280, gbk("应收金额：") + yuan},
            {16, 20, 310, gbk("实收金额：") + yuan},
            {16, 0, 330, dashes},
            {10, 20, 350, gbk(kReceiptServiceLine)},
        };
        // Has to stop the test on a wrong count, because the loop indexes up to 14.
        ASSERT_EQ(canvas.lines.size(), 15u);
        for (size_t i = 0; i < 15; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(canvas.lines[i].points, expected[i].points);
            EXPECT_EQ(canvas.lines[i].x, expected[i].x);
            EXPECT_EQ(canvas.lines[i].y, expected[i].y);
            EXPECT_EQ(canvas.lines[i].text, expected[i].text);
        }
    }
}

TEST(Receipt, AnEmptyMethodStillPrintsItsLine) {
    ReceiptFields fields;
    fields.amount = "1";
    RecordingCanvas canvas;
    draw_receipt(canvas, fields);
    ASSERT_EQ(canvas.lines.size(), 15u);
    // The merchant, store and channel fields were never set. Their labels are still drawn and no
    // line drops out, so the method keeps index 6 and the merchant index 3.
    EXPECT_EQ(canvas.lines[6].text, gbk("支付方式："));
    EXPECT_EQ(canvas.lines[3].text, gbk("商户："));
}

TEST(PayRequest, IsBase64OfUtf8StyledJsonOfStrings) {
    std::string text = build_pay_request("1", CString(gbk("备注")), "M0001", "D01",
                                         "P2026122612000012345", "20261226");
    Json::Value request;
    ASSERT_TRUE(json_parse(text, request));
    // The amount is no exception: it travels as the string "1", not as a number.
    for (const std::string& name : request.getMemberNames()) {
        EXPECT_TRUE(request[name].isString()) << name;
    }
    EXPECT_EQ(request.size(), 10u);
    std::string json;
    ASSERT_TRUE(fakegw::base64_decode(pay_request_argument(text), &json));
    // The remark goes in as GBK and must come out as UTF-8, the encoding of this literal. The
    // blanks around the colon come from the styled JSON form, so a compact writer would fail here.
    EXPECT_NE(json.find("\"addiInfo\" : \"备注\""), std::string::npos) << json;
    // Base64 writers may break long output into lines, as OpenSSL's does by default; this text has
    // to stay in one piece.
    EXPECT_EQ(pay_request_argument(text).find_first_of("\r\n"), std::string::npos);
}

} // namespace
