// Paths as the program keeps them: UTF-8 text.
//
// The program hands paths around as UTF-8 std::string and turns them into
// std::filesystem::path (and back) only here. On Windows a path made straight
// from a std::string reads each byte as one character of the ANSI code page,
// so a folder such as "Zoë" would come out encoded twice.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// The path that the UTF-8 text `text` names.
std::filesystem::path path_from_utf8(std::string_view text);

// The UTF-8 text of `path`.
std::string utf8_of(const std::filesystem::path& path);

}  // namespace platform
