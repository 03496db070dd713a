/*
 * Checks spoken_text, which writes a position as x and y in plain decimal joined by a comma and a
 * space. Also checks PositionTracker::next, which returns that text only when a reading differs
 * from the last position, and nothing otherwise. A reading without a position is passed over and
 * leaves last() as it was.
 */
#include <gtest/gtest.h>

#include "pointer_herald/position_tracker.hpp"

namespace {

using platform::PointerPosition;
using pointer_herald::PositionTracker;
using pointer_herald::spoken_text;

TEST(SpokenText, PlainDecimalPairs) {
    // The last case covers both ends of the 32-bit range. The minimum is written as -2147483647 -
    // 1 because 2147483648 on its own does not fit an int.
    const struct {
        PointerPosition position;
        const char* text;
    } cases[] = {
        {{101, 200}, "101, 200"},
        {{-1280, 35}, "-1280, 35"},
        {{0, -1}, "0, -1"},
        {{2147483647, -2147483647 - 1}, "2147483647, -2147483648"},
    };
    for (const auto& c : cases) EXPECT_EQ(spoken_text(c.position), c.text);
}

TEST(PositionTracker, SpeaksOnlyChanges) {
    PositionTracker tracker;
    // The last position starts as (0, 0): a pointer resting there says nothing.
    EXPECT_EQ(tracker.next(PointerPosition{0, 0}), std::nullopt);
    EXPECT_EQ(tracker.next(PointerPosition{500, 300}), "500, 300");
    EXPECT_EQ(tracker.next(PointerPosition{500, 300}), std::nullopt);
    EXPECT_EQ(tracker.next(PointerPosition{500, 300}), std::nullopt);
    EXPECT_EQ(tracker.next(PointerPosition{500, 301}), "500, 301");  // y alone
    EXPECT_EQ(tracker.next(PointerPosition{499, 301}), "499, 301");  // x alone
}

TEST(PositionTracker, ReadingWithoutPositionIsSkippedAndKeepsTheLastOne) {
    PositionTracker tracker;
    EXPECT_EQ(tracker.next(PointerPosition{10, 20}), "10, 20");
    EXPECT_EQ(tracker.next(std::nullopt), std::nullopt);
    EXPECT_EQ(tracker.last(), (PointerPosition{10, 20}));
    // Back from the lock screen where it was: nothing new to say.
    EXPECT_EQ(tracker.next(PointerPosition{10, 20}), std::nullopt);
    EXPECT_EQ(tracker.next(PointerPosition{10, 21}), "10, 21");
}

}  // namespace
