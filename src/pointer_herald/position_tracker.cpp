/*
 * Speaks a reading only when it is present and differs from the last spoken position. That
 * position starts at 0, 0, so a first reading of 0, 0 stays silent.
 */
#include "pointer_herald/position_tracker.hpp"

namespace pointer_herald {

std::string spoken_text(const platform::PointerPosition& position) {
    return std::to_string(position.x) + ", " + std::to_string(position.y);
}

std::optional<std::string> PositionTracker::next(
    const std::optional<platform::PointerPosition>& reading) {
    if (!reading || *reading == last_) return std::nullopt;
    last_ = *reading;
    return spoken_text(last_);
}

}  // namespace pointer_herald
