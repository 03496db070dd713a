// Reads the mouse pointer's screen position.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

namespace platform {

struct PointerPosition {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const PointerPosition&, const PointerPosition&) = default;
};

class PointerReader {
  public:
    // Prepares the reading; starts no thread and installs no hook. Throws
    // errors::OSError when the pointer cannot be reached at all (on X11, a
    // display that cannot be opened).
    PointerReader();
    ~PointerReader();
    PointerReader(const PointerReader&) = delete;
    PointerReader& operator=(const PointerReader&) = delete;

    // The current position, or nothing when the pointer cannot be read right
    // now (for example while the secure desktop has the input).
    std::optional<PointerPosition> read();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace platform
