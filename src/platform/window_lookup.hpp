// Whether a top-level window of a given class and title exists: how the
// screen-reader back-ends that keep a window of their own tell that their
// reader runs.
//
// Windows looks with FindWindowW (window_lookup_win32.cpp); Linux and macOS
// have no such facility (window_lookup_none.cpp), which the back-ends take as
// "not running".
#pragma once

#include <functional>
#include <string>

namespace platform {

class WindowLookup {
  public:
    virtual ~WindowLookup() = default;
    // True when a top-level window of class `window_class` with the title
    // `title` (both UTF-8, compared as the system compares them) exists.
    virtual bool window_exists(const std::string& window_class, const std::string& title) = 0;
};

// This system's window lookup, or nullptr where the system has none.
WindowLookup* system_window_lookup();

// How a back-end obtains the lookup at each use: nullptr when the facility is
// absent; whatever else goes wrong in obtaining it is thrown.
using WindowLookupSource = std::function<WindowLookup*()>;

}  // namespace platform
