#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using platform::gbk_to_utf8_text;
using platform::utf8_to_gbk_text;

namespace {

struct Row {
    const char* name;
    std::string gbk;
    std::string utf8;
};

// Characters both code pages hold: the conversion goes both ways unchanged.
const Row kBothWays[] = {
    {"ascii", "merId=M01&ordAmt=100", "merId=M01&ordAmt=100"},
    {"cjk_zhong", "\xD6\xD0", "\xE4\xB8\xAD"},                               // U+4E2D
    {"cjk_text", "\xD6\xA7\xB8\xB6\xB3\xC9\xB9\xA6", "\xE6\x94\xAF\xE4\xBB\x98\xE6\x88\x90\xE5\x8A\x9F"}, // 支付成功
    {"middle_dot_two_byte_utf8", "\xA1\xA4", "\xC2\xB7"},                    // U+00B7 is C2 B7, never E0 82 B7
    {"e_acute_then_ascii", "\xA8\xA6" "AB", "\xC3\xA9" "AB"},                // nothing after it is swallowed
    {"euro", "\x80", "\xE2\x82\xAC"},                                        // code page 936 holds it at 0x80
    {"greek_alpha", "\xA6\xC1", "\xCE\xB1"},
    {"trail_byte_0x5c", "\x95\x5C", "\xE6\x98\x9E"},                         // a GBK trail byte that is "\"
};

} // namespace

TEST(CodePage, ConvertsBothWays) {
    for (const Row& row : kBothWays) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(gbk_to_utf8_text(row.gbk), row.utf8);
        EXPECT_EQ(utf8_to_gbk_text(row.utf8), row.gbk);
    }
}

TEST(CodePage, GbkTextSurvivesTheRoundTrip) {
    std::string all;
    // Every two-byte GBK character of the first levels, the way a reply's names look.
    for (int lead = 0xB0; lead <= 0xD7; ++lead) {
        // D7FA..D7FE are the only unassigned codes of this range.
        for (int trail = 0xA1; trail <= (lead == 0xD7 ? 0xF9 : 0xFE); ++trail) {
            all += static_cast<char>(lead);
            all += static_cast<char>(trail);
        }
    }
    const std::string utf8 = gbk_to_utf8_text(all);
    EXPECT_TRUE(platform::is_valid_utf8(utf8));
    EXPECT_EQ(utf8.size(), all.size() / 2 * 3);
    EXPECT_TRUE(utf8_to_gbk_text(utf8) == all); // no dump of 7000 bytes on failure
}

TEST(CodePage, WhatGbkLacksBecomesTheDefaultCharacter) {
    // A 4-byte character (U+1F600) and a Hangul syllable, each followed by ASCII.
    EXPECT_EQ(utf8_to_gbk_text("\xF0\x9F\x98\x80" "A"), "?A");
    EXPECT_EQ(utf8_to_gbk_text("\xEA\xB0\x80" "B"), "?B");
    // Broken UTF-8: a stray continuation byte and a truncated sequence at the end.
    EXPECT_EQ(utf8_to_gbk_text("a\x80z"), "a?z");
    EXPECT_EQ(utf8_to_gbk_text("a\xE4\xB8"), "a?");
    // Overlong forms are no characters.
    EXPECT_EQ(utf8_to_gbk_text("\xC0\xAF"), "??");
}

TEST(CodePage, BytesThatStartNoGbkCharacterBecomeReplacements) {
    const std::string fffd = "\xEF\xBF\xBD";
    // A lead byte before a byte that cannot trail keeps that byte; one at the end stands
    // alone. ("A" can trail: D6 41 is a character of its own.)
    EXPECT_EQ(gbk_to_utf8_text("\xD6" " 1"), fffd + " 1");
    EXPECT_EQ(gbk_to_utf8_text("\xD6" "A"), "\xE8\xAB\xA5");
    EXPECT_EQ(gbk_to_utf8_text("A\xD6"), "A" + fffd);
    EXPECT_EQ(gbk_to_utf8_text("\xFF" "B"), fffd + "B");
}

TEST(CodePage, EmptyInput) {
    EXPECT_EQ(gbk_to_utf8_text(""), "");
    EXPECT_EQ(utf8_to_gbk_text(""), "");
}

// Each thread keeps its converters between texts: a text that breaks off in the middle of a
// character leaves nothing behind for the next one.
TEST(CodePage, ABrokenTextLeavesNothingForTheNext) {
    EXPECT_EQ(utf8_to_gbk_text("a\xE4\xB8"), "a?");
    EXPECT_EQ(utf8_to_gbk_text("\xE4\xB8\xAD"), "\xD6\xD0");
    EXPECT_EQ(gbk_to_utf8_text("A\xD6"), "A\xEF\xBF\xBD");
    EXPECT_EQ(gbk_to_utf8_text("\xD6\xD0"), "\xE4\xB8\xAD");
}

// The sign-in worker converts while the window thread does: converters are never shared.
TEST(CodePage, ThreadsConvertAtTheSameTime) {
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&wrong, t] {
            for (int i = 0; i < 2000; ++i) {
                const Row& row = kBothWays[(i + t) % (sizeof kBothWays / sizeof kBothWays[0])];
                if (gbk_to_utf8_text(row.gbk + "\xD6") != row.utf8 + "\xEF\xBF\xBD" ||
                    utf8_to_gbk_text(row.utf8 + "\xE4") != row.gbk + "?") {
                    ++wrong;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}
