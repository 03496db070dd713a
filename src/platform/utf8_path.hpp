// Paths as the program keeps them: UTF-8 text.
//
// The program hands paths around as UTF-8 std::string and turns them into
// std::filesystem::path (and back) only through these two functions. On
// Windows a path made straight from a std::string reads each byte as one
// character of the ANSI code page, so a folder such as "Zoë" would come out
// encoded twice.
//
// On Windows the text is WTF-8 (unicode/utf_conversion.hpp): a file name may
// hold a lone surrogate, which it keeps in three bytes of its own, so that
// each path comes back from its text exactly. Such a text is not valid UTF-8:
// a message that shows it to the user goes through
// unicode::displayable_utf8, where the surrogate becomes U+FFFD.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// The path that the UTF-8 (on Windows WTF-8) text `text` names.
std::filesystem::path path_from_utf8(std::string_view text);

// The UTF-8 (on Windows WTF-8) text of `path`.
std::string utf8_of(const std::filesystem::path& path);

}  // namespace platform
