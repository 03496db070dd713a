// Case folding of ASCII letters only, as Windows compares file names and COM
// member names that are ASCII: "A" to "Z" match "a" to "z", every other byte
// only itself.
#pragma once

#include <cstddef>
#include <string_view>

namespace unicode {

constexpr char ascii_lower(char c) noexcept {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

}  // namespace unicode
