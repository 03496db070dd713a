// The Windows pointer reader over a stand-in for GetCursorPos: the POINT's
// fields become the position as they are, negative ones included (monitors
// left of or above the primary one), and a failed call yields no position.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <limits>

#include "platform/pointer_reader_win32.hpp"

namespace {

using platform::PointerPosition;

// What the stand-in reports: the point it fills in, and its result.
POINT reported{};
BOOL succeeds = TRUE;

BOOL WINAPI stand_in_cursor_pos(LPPOINT point) {
    if (succeeds) *point = reported;
    return succeeds;
}

TEST(WindowsPointerReader, TakesThePointsFieldsAsTheyAre) {
    constexpr LONG kMin = std::numeric_limits<std::int32_t>::min();
    constexpr LONG kMax = std::numeric_limits<std::int32_t>::max();
    const struct {
        const char* where;
        POINT point;
        PointerPosition position;
    } cases[] = {
        {"the primary monitor", {101, 200}, {101, 200}},
        {"a monitor left of the primary one", {-1280, 35}, {-1280, 35}},
        {"a monitor above and left of it", {-1, -1080}, {-1, -1080}},
        {"a monitor right of a 1920-wide primary one", {2559, 1439}, {2559, 1439}},
        {"the ends of the coordinate range", {kMin, kMax}, {kMin, kMax}},
    };
    succeeds = TRUE;
    for (const auto& c : cases) {
        reported = c.point;
        EXPECT_EQ(platform::cursor_position(stand_in_cursor_pos), c.position) << c.where;
    }
}

TEST(WindowsPointerReader, AFailedCallYieldsNoPosition) {
    reported = POINT{5, 6};
    succeeds = FALSE;
    EXPECT_EQ(platform::cursor_position(stand_in_cursor_pos), std::nullopt);
    succeeds = TRUE;
}

}  // namespace
