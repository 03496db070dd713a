// Names the client-library files for a packaging step.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vox_relay {

using DataFiles = std::vector<std::pair<std::string, std::vector<std::string>>>;

// On Windows one pair: the destination "vox_relay\lib" and the "*.dll" files
// of the library's own "lib" folder, in listing order. Elsewhere empty.
DataFiles find_datafiles();

}  // namespace vox_relay
