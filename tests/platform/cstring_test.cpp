/*
 * Checks the string class on plain values: cutting, searching, editing in place, counting and
 * formatting. Where a test edits its string, each call works on the result of the one before, so
 * the order of the lines matters.
 */
#include "platform/cstring.h"

#include <gtest/gtest.h>

TEST(CString, SubTextsClampOutOfRangeCounts) {
    const CString s("abcdef");
    EXPECT_EQ(s.Left(2), "ab");
    EXPECT_EQ(s.Left(99), "abcdef");
    EXPECT_EQ(s.Left(-1), "");
    EXPECT_EQ(s.Right(2), "ef");
    EXPECT_EQ(s.Right(99), "abcdef");
    EXPECT_EQ(s.Mid(4), "ef");
    EXPECT_EQ(s.Mid(9), "");
    EXPECT_EQ(s.Mid(1, 2), "bc");
    EXPECT_EQ(s.Mid(5, 9), "f");
    // A negative start counts as 0 and leaves the count whole, so two bytes come back.
    EXPECT_EQ(s.Mid(-3, 2), "ab");
}

TEST(CString, FindReplaceDelete) {
    CString s("a=b=c");
    EXPECT_EQ(s.Find('='), 1);
    EXPECT_EQ(s.Find('=', 2), 3);
    EXPECT_EQ(s.Find("b=c"), 2);
    EXPECT_EQ(s.Find('x'), -1);
    EXPECT_EQ(s.Find('=', 99), -1);
    EXPECT_EQ(s.Replace("=", "=="), 2);
    EXPECT_EQ(s, "a==b==c");
    // An empty search text matches nowhere, so the 7 bytes stay as they are and Delete below
    // returns the new length 5.
    EXPECT_EQ(s.Replace("", "x"), 0);
    EXPECT_EQ(s.Delete(1, 2), 5);
    EXPECT_EQ(s, "ab==c");
    EXPECT_EQ(s.Delete(3, 100), 3);
    EXPECT_EQ(s, "ab=");
}

TEST(CString, LengthCountsBytesAndKeepsZeroBytes) {
    const char gbk[] = "\xD6\xD0\xCE\xC4"; // two GBK characters
    EXPECT_EQ(CString(gbk).GetLength(), 4);
    CString with_zero("a\0b", 3);
    EXPECT_EQ(with_zero.GetLength(), 3);
    EXPECT_EQ(with_zero.str(), std::string("a\0b", 3));
}

TEST(CString, FormatGrowsPastAnyFixedBuffer) {
    CString s;
    std::string long_text(5000, 'x');
    s.Format("%s-%d", long_text.c_str(), 42);
    EXPECT_EQ(s.GetLength(), 5003);
    EXPECT_EQ(s.Right(3), "-42");
}
