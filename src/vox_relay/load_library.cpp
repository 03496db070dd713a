/*
 * Finds and loads a client library. client_library_path picks a first location according to
 * whether the program is frozen. It takes a second location under the embedded data path only when
 * the first is absent and the second exists. load_library initialises, then hands the chosen path
 * to one of two loaders.
 */
#include "vox_relay/load_library.hpp"

#include <filesystem>

#include "hostkit/paths.hpp"
#include "nativegate/library_loader.hpp"
#include "platform/utf8_path.hpp"
#include "vox_relay/initialise.hpp"

namespace vox_relay {

std::string client_library_path(const std::string& libname) {
    namespace fs = std::filesystem;
    using platform::path_from_utf8;
    const fs::path name = path_from_utf8(libname);
    const fs::path first =
        hostkit::paths::is_frozen()
            ? path_from_utf8(hostkit::paths::embedded_data_path()) / "vox_relay" / "lib" / name
            : path_from_utf8(hostkit::paths::module_path()) / "lib" / name;
    std::error_code error;
    // An error from exists counts as absent. If the second location is absent too, the first is
    // returned, so a load failure names that path.
    if (!fs::exists(first, error)) {
        const fs::path second = path_from_utf8(hostkit::paths::embedded_data_path()) / "lib" /
                                "vox_relay" / "lib" / name;
        if (fs::exists(second, error)) return platform::utf8_of(second);
    }
    return platform::utf8_of(first);
}

std::shared_ptr<nativegate::NativeLibrary> load_library(const std::string& libname, bool cdll) {
    initialise();
    const std::string path = client_library_path(libname);
    // `cdll` selects the C-convention loader; otherwise the standard one is used.
    return (cdll ? nativegate::c_loader() : nativegate::standard_loader()).load(path);
}

}  // namespace vox_relay
