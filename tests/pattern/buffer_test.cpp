/*
 * Appends, reserves, moves and shortens buffers, then checks size, capacity and values through the
 * public calls alone. Each test builds its own buffers, so no state passes between them. Buffers
 * without inline room start at capacity 0, those with room for 8 start at 8, and both follow the
 * same growth steps from there.
 */
#include <gtest/gtest.h>

#include <utility>

#include "pattern/buffer.h"

namespace {

TEST(Buffer, AppendingToAFullBufferDoublesButGrowsToAtLeastEight) {
    Buffer<int> buffer;
    EXPECT_EQ(buffer.capacity(), 0);
    // Entry i is the capacity after i + 1 appends: the first goes from 0 to 8, the ninth finds 8
    // full and goes to 16.
    const int expected[] = {8, 8, 8, 8, 8, 8, 8, 8, 16, 16};
    for (int i = 0; i < 10; ++i) {
        buffer.push_back(i);
        EXPECT_EQ(buffer.capacity(), expected[i]) << "after " << i + 1 << " values";
    }
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(buffer[i], i);
    }
}

TEST(Buffer, ReserveGrowsByTheRules) {
    struct Row {
        int start;  // values appended first
        // Total room, not room beyond start: {9, 10} stays at 16, though 9 + 10 = 19 would not
        // fit.
        int room;
        int capacity;
    };
    const Row rows[] = {
        {0, 5, 8},     // at least 8
        {0, 12, 16},   // 8, doubled
        {0, 20, 24},   // 8, doubled to 16, still short: 20 + 11 rounded down to 24
        {9, 30, 32},   // 16, doubled
        {9, 40, 48},   // 16, doubled to 32, then 40 + 11 rounded down to 48
        {9, 10, 16},   // already enough
    };
    for (const Row& row : rows) {
        Buffer<int> buffer;
        for (int i = 0; i < row.start; ++i) {
            buffer.push_back(i);
        }
        buffer.reserve(row.room);
        EXPECT_EQ(buffer.capacity(), row.capacity) << row.start << " then room for " << row.room;
        EXPECT_EQ(buffer.size(), row.start);
    }
}

TEST(Buffer, InlineRoomFollowsTheSameGrowthOnceOutgrown) {
    Buffer<int, 8> buffer;
    EXPECT_EQ(buffer.capacity(), 8);
    for (int i = 0; i < 9; ++i) {
        buffer.push_back(i * 3);
    }
    EXPECT_EQ(buffer.capacity(), 16);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(buffer[i], i * 3);
    }
}

TEST(Buffer, MovesKeepTheValuesWhetherInlineOrNot) {
    // Three values fit the inline room, forty outgrow it.
    for (int count : {3, 40}) {
        Buffer<int, 8> source;
        for (int i = 0; i < count; ++i) {
            source.push_back(i + 100);
        }
        Buffer<int, 8> moved(std::move(source));
        EXPECT_EQ(source.size(), 0);
        ASSERT_EQ(moved.size(), count);
        Buffer<int, 8> assigned;
        // The target already holds a value, which the assignment must replace.
        assigned.push_back(7);
        assigned = std::move(moved);
        ASSERT_EQ(assigned.size(), count);
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(assigned[i], i + 100);
        }
        source.push_back(1);  // a moved-from buffer is usable again
        EXPECT_EQ(source[0], 1);
    }
}

TEST(Buffer, PopAndTruncateNeverLeaveTheBuffer) {
    Buffer<int> buffer;
    EXPECT_EQ(buffer.pop(), 0);
    buffer.push_back(5);
    buffer.push_back(6);
    EXPECT_EQ(buffer.pop(), 6);
    // A negative length empties the buffer, which still holds the 5.
    buffer.truncate(-3);
    EXPECT_EQ(buffer.size(), 0);
    buffer.grow_filled(4, -1);
    // A length above the size changes nothing.
    buffer.truncate(9);
    EXPECT_EQ(buffer.size(), 4);
    EXPECT_EQ(buffer[3], -1);
}

} // namespace
