#include "platform/window_lookup.hpp"

namespace platform {

// Linux and macOS have no top-level windows of the Windows screen readers.
WindowLookup* system_window_lookup() { return nullptr; }

}  // namespace platform
