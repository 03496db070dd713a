/*
 * Supplies the Windows window lookup: one shared object that converts class and title to UTF-16
 * and reports whether FindWindowW finds a matching top-level window.
 */
#include <windows.h>

#include "platform/window_lookup.hpp"
#include "unicode/utf_conversion.hpp"

namespace platform {
namespace {

class Win32WindowLookup : public WindowLookup {
  public:
    bool window_exists(const std::string& window_class, const std::string& title) override {
        const std::u16string wide_class = unicode::utf8_to_utf16(window_class);
        const std::u16string wide_title = unicode::utf8_to_utf16(title);
        return ::FindWindowW(reinterpret_cast<LPCWSTR>(wide_class.c_str()),
                             reinterpret_cast<LPCWSTR>(wide_title.c_str())) != nullptr;
    }
};

}  // namespace

WindowLookup* system_window_lookup() {
    // Built on the first call and shared by every caller, none of whom may delete it.
    static Win32WindowLookup lookup;
    return &lookup;
}

}  // namespace platform
