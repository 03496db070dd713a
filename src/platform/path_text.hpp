// Paths kept as UTF-8 text, turned into std::filesystem::path and back. On
// Windows a path made straight from a std::string would read each byte as a
// character of the ANSI code page, so the text goes through UTF-16 there.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <type_traits>

#include "unicode/utf_conversion.hpp"

namespace platform::path_text {

inline constexpr bool kWidePaths = std::is_same_v<std::filesystem::path::value_type, wchar_t>;

inline std::filesystem::path path_from_utf8(std::string_view text) {
    if constexpr (kWidePaths) {
        const std::u16string units = unicode::utf8_to_utf16(text);
        return std::filesystem::path(std::wstring(units.begin(), units.end()));
    } else {
        return std::filesystem::path(std::string(text));
    }
}

inline std::string utf8_of(const std::filesystem::path& path) {
    if constexpr (kWidePaths) {
        const auto& units = path.native();
        return unicode::utf16_to_utf8(std::u16string(units.begin(), units.end()));
    } else {
        return path.string();
    }
}

}  // namespace platform::path_text
