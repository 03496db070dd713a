// Decides what the announcer says for each pointer reading.
#pragma once

#include <optional>
#include <string>

#include "platform/pointer_reader.hpp"

namespace pointer_herald {

// "x, y" in plain decimal, e.g. "101, 200" or "-1280, 35".
std::string spoken_text(const platform::PointerPosition& position);

class PositionTracker {
  public:
    // The text to speak for this reading, or nothing when the position is the
    // last one spoken or the reading yielded no position (that reading is
    // skipped and the last position stays).
    std::optional<std::string> next(const std::optional<platform::PointerPosition>& reading);

    const platform::PointerPosition& last() const noexcept { return last_; }

  private:
    platform::PointerPosition last_{0, 0};
};

}  // namespace pointer_herald
