#include "vox_relay/load_library.hpp"

#include <filesystem>

#include "hostkit/paths.hpp"
#include "nativegate/library_loader.hpp"

namespace vox_relay {

std::string client_library_path(const std::string& libname) {
    namespace fs = std::filesystem;
    const fs::path first =
        hostkit::paths::is_frozen()
            ? fs::path(hostkit::paths::embedded_data_path()) / "vox_relay" / "lib" / libname
            : fs::path(hostkit::paths::module_path()) / "lib" / libname;
    std::error_code error;
    if (!fs::exists(first, error)) {
        const fs::path second =
            fs::path(hostkit::paths::embedded_data_path()) / "lib" / "vox_relay" / "lib" / libname;
        if (fs::exists(second, error)) return second.string();
    }
    return first.string();
}

std::shared_ptr<nativegate::NativeLibrary> load_library(const std::string& libname, bool cdll) {
    const std::string path = client_library_path(libname);
    return (cdll ? nativegate::c_loader() : nativegate::standard_loader()).load(path);
}

}  // namespace vox_relay
