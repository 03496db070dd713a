/*
 * Answers by binary search over sorted, disjoint code point ranges. upper_bound finds the first
 * range that starts above c, and c is alphanumeric only if it does not pass the end of the range
 * before that one.
 */
#include "unicode/alphanumeric.hpp"

#include <algorithm>
#include <iterator>

namespace unicode {
namespace {

struct Range {
    char32_t first;
    char32_t last;
};

// Ascending and disjoint.
constexpr Range kAlphanumeric[] = {
#include "alphanumeric_ranges.inc"
};

}  // namespace

bool is_alphanumeric(char32_t c) {
    const auto* after =
        std::upper_bound(std::begin(kAlphanumeric), std::end(kAlphanumeric), c,
                         [](char32_t value, const Range& r) { return value < r.first; });
    return after != std::begin(kAlphanumeric) && c <= std::prev(after)->last;
}

}  // namespace unicode
