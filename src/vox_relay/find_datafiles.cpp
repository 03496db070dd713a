#include "vox_relay/find_datafiles.hpp"

#include <filesystem>

#include "hostkit/paths.hpp"
#include "platform/os_name.hpp"
#include "platform/utf8_path.hpp"
#include "vox_relay/initialise.hpp"

namespace vox_relay {

DataFiles find_datafiles() {
    namespace fs = std::filesystem;
    initialise();
    if (platform::os_name() != "Windows") return {};
    // Every component is built into the executable, so the library's own
    // folder is the one it is shipped in: program folder, "vox_relay".
    const fs::path folder =
        platform::path_from_utf8(hostkit::paths::embedded_data_path()) / "vox_relay" / "lib";
    std::vector<std::string> files;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        if (path.extension() == ".dll") files.push_back(platform::utf8_of(path));
    }
    return {{platform::utf8_of(fs::path("vox_relay") / "lib"), files}};
}

}  // namespace vox_relay
