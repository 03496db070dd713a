// Names the client-library files for a packaging step.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vox_relay {

using DataFiles = std::vector<std::pair<std::string, std::vector<std::string>>>;

// On Windows one pair: the destination "vox_relay\lib" and the "*.dll" files
// of the library's own "lib" folder (dll_files_in). Elsewhere empty.
DataFiles find_datafiles();

// True for a name that "*.dll" matches as Windows matches it: one that ends
// in ".dll" in any case ("NVDA.DLL", "x.Dll", ".dll"; not "x.dll.bak").
bool is_dll_name(std::string_view name);

// The full paths of the files in `folder` whose names are DLL names, in the
// order the folder listing yields them; folders are not files. None when the
// folder cannot be read.
std::vector<std::string> dll_files_in(const std::filesystem::path& folder);

}  // namespace vox_relay
