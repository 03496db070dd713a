#include "platform/utf8_path.hpp"

#include "unicode/utf_conversion.hpp"

namespace platform {

// Windows keeps paths as UTF-16 (wchar_t). Every path the program reads from
// Windows or hands to it crosses between its UTF-8 text and UTF-16 here;
// the other conversions of the Windows code are of text (names, messages,
// speech) and replace what UTF-8 cannot say.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

std::filesystem::path path_from_utf8(std::string_view text) {
    const std::u16string wide = unicode::wtf8_to_utf16(text);
    return std::filesystem::path(
        std::wstring(reinterpret_cast<const wchar_t*>(wide.data()), wide.size()));
}

std::string utf8_of(const std::filesystem::path& path) {
    const std::wstring& wide = path.native();
    return unicode::utf16_to_wtf8(
        std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

}  // namespace platform
