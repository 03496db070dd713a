#include "vox_relay/find_datafiles.hpp"

#include <filesystem>

#include "hostkit/paths.hpp"
#include "platform/os_name.hpp"

namespace vox_relay {

DataFiles find_datafiles() {
    namespace fs = std::filesystem;
    if (platform::os_name() != "Windows") return {};
    // Every component is built into the executable, so the library's own
    // folder is the one it is shipped in: program folder, "vox_relay".
    const fs::path folder = fs::path(hostkit::paths::embedded_data_path()) / "vox_relay" / "lib";
    std::vector<std::string> files;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        if (path.extension() == ".dll") files.push_back(path.string());
    }
    return {{(fs::path("vox_relay") / "lib").string(), files}};
}

}  // namespace vox_relay
