#include "platform/utf8_path.hpp"

#include "unicode/utf_conversion.hpp"

namespace platform {

// Windows keeps paths as UTF-16 (wchar_t); this is the one place where a
// path's text crosses between UTF-8 and UTF-16.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

std::filesystem::path path_from_utf8(std::string_view text) {
    const std::u16string wide = unicode::utf8_to_utf16(text);
    return std::filesystem::path(
        std::wstring(reinterpret_cast<const wchar_t*>(wide.data()), wide.size()));
}

std::string utf8_of(const std::filesystem::path& path) {
    const std::wstring& wide = path.native();
    return unicode::utf16_to_utf8(
        std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

}  // namespace platform
