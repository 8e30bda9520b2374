#include "gateway/digest.h"

#include <gtest/gtest.h>

namespace {

std::string hex(const std::string& bytes) {
    static const char k[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += k[c >> 4];
        out += k[c & 15];
    }
    return out;
}

} // namespace

TEST(Base64, LengthsAndLineBreaks) {
    EXPECT_EQ(base64_encode(nullptr, 0, false), "");
    const std::string b48(48, 'x'), b49(49, 'x');
    EXPECT_EQ(base64_encode(b48).size(), 64u);
    EXPECT_EQ(base64_encode(b49).size(), 68u);
    EXPECT_EQ(base64_encode(b48).find('\n'), std::string::npos);
    const std::string lines = base64_encode(b49, true);
    EXPECT_EQ(lines.size(), 68u + 2);
    EXPECT_EQ(lines[64], '\n');
    EXPECT_EQ(lines.back(), '\n');
}

TEST(Base64, ZeroBytesInsideSurviveBothWays) {
    const std::string data("\0a\0\0b\0", 6);
    const std::string text = base64_encode(data);
    EXPECT_EQ(text, "AGEAAGIA");
    int n = -1;
    const std::string area = base64_decode(text.data(), static_cast<int>(text.size()), false, &n);
    EXPECT_EQ(n, 6);
    EXPECT_EQ(area.size(), text.size());
    EXPECT_EQ(area.substr(0, 6), data);
    EXPECT_EQ(area.substr(6), std::string(2, '\0'));
}

TEST(Base64, DecodeAreaIsTheTextsLengthZeroFilled) {
    int n = -1;
    EXPECT_EQ(base64_decode("", 0, false, &n), std::string(1, '\0'));
    EXPECT_EQ(n, 0);
    EXPECT_EQ(base64_decode("QQ==", 4, false, &n), std::string("A\0\0\0", 4));
    EXPECT_EQ(n, 1);
    // Not Base64: fewer bytes (none), the area still zero-filled.
    const std::string bad = base64_decode("!!!!", 4, false, &n);
    EXPECT_EQ(bad, std::string(4, '\0'));
    EXPECT_EQ(n, 0);
}

TEST(Digest, Md5AgainstPublishedValues) {
    // RFC 1321 test suite.
    struct Row {
        const char* input;
        const char* md5;
    } rows[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.input);
        EXPECT_EQ(hex(md5_digest(row.input)), row.md5);
    }
    EXPECT_EQ(md5_base64(""), "1B2M2Y8AsgTpgAmY7PhCfg==");
}

TEST(Digest, Md5TakesZeroBytesSha1StopsAtThem) {
    const std::string with_zero("ab\0cd", 5);
    EXPECT_NE(md5_digest(with_zero), md5_digest("ab"));
    const std::string sha = sha1_digest(with_zero.c_str());
    ASSERT_EQ(sha.size(), 21u);
    EXPECT_EQ(sha.back(), '\0');
    EXPECT_EQ(hex(sha.substr(0, 20)), hex(sha1_digest("ab").substr(0, 20)));
    EXPECT_EQ(hex(sha1_digest("abc").substr(0, 20)), "a9993e364706816aba3e25717850c26c9cd0d89d");
}
