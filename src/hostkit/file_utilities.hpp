// Making sure a folder exists, opening a file with its application, and file
// names that work on every supported system. Part of the path component:
// hostkit/paths.hpp offers these too.
#pragma once

#include <concepts>
#include <string>
#include <string_view>

namespace hostkit::paths {

// The characters besides letters and digits that a safe file name may hold;
// the last one is a space.
inline constexpr std::string_view SAFE_FILE_CHARS = "'-_.()[]{}!@#$%^&+=`~ ";

// `filename` (UTF-8) with every character dropped that is neither a letter
// or number of the Unicode character database nor one of SAFE_FILE_CHARS,
// then with spaces and full stops stripped from both ends; possibly empty.
// A byte that is not part of valid UTF-8 is dropped too.
std::string safe_filename(std::string_view filename);
// A number gives its decimal digits.
template <std::integral Number>
requires(!std::same_as<Number, bool>) std::string safe_filename(Number number) {
    return safe_filename(std::to_string(number));
}

// Creates the folder `path` with every missing parent, unless something (a
// folder, a file, any entry) is already there; returns `path`. Throws
// errors::OSError when a folder cannot be created; the parents made before
// stay. A folder that appears between the test and the creation is an error.
std::string ensure_path(const std::string& path);

// Opens the file `path` with the application associated with it and returns
// without waiting for it. Throws errors::OSError when that fails.
void start_file(const std::string& path);

}  // namespace hostkit::paths
