#include "platform/codepage.h"

#include <gtest/gtest.h>

// The converters under the names the system's code calls them by.
TEST(CodePageNames, LengthAndZeroBytesBoundTheInput) {
    std::string out = "old";
    gbk_to_utf8(out, "abc", 0);
    EXPECT_EQ(out, "");
    out = "old";
    utf8_to_gbk(out, "abc", -5);
    EXPECT_EQ(out, "");
    const char text[] = "ab\0cd";
    gbk_to_utf8(out, text, 5);
    EXPECT_EQ(out, "ab");
    // Only the given length is read, even inside a longer text.
    utf8_to_gbk(out, "\xE4\xB8\xAD\xE4\xB8\xAD", 3);
    EXPECT_EQ(out, "\xD6\xD0");
}

TEST(CodePageNames, SourceLiteralsBecomeLocalText) {
    EXPECT_EQ(gbk_text("配置错误"), "\xC5\xE4\xD6\xC3\xB4\xED\xCE\xF3");
    EXPECT_EQ(gbk_to_utf8(gbk_text("出现异常")), "出现异常");
}
