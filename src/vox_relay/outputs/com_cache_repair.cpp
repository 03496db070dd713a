#include "vox_relay/outputs/com_cache_repair.hpp"

#include <filesystem>
#include <system_error>

#include "errors/error_kinds.hpp"
#include "platform/environment.hpp"

namespace vox_relay::outputs {
namespace {

namespace fs = std::filesystem;

std::string text_of(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

void drop_wrapper_modules(nativegate::automation::ModuleTable& table) {
    const std::string prefix = nativegate::automation::wrapper_prefix();
    const std::vector<std::string> names = table.names();
    for (const std::string& name : names)
        if (name.starts_with(prefix)) table.remove(name);
}

fs::path cache_folder_under_local_app_data() {
    const auto local = platform::environment_path("LOCALAPPDATA");
    // An empty value names no folder either: it would make the path relative.
    if (!local || local->empty())
        throw errors::TypeError("LOCALAPPDATA is not set: the COM wrapper cache cannot be found");
    return *local / "Temp" / nativegate::automation::kCacheFolderName;
}

void delete_folder(const fs::path& folder) {
    std::error_code error;
    const bool present = fs::exists(folder, error);
    if (!present)
        throw errors::OSError("cannot delete the COM wrapper cache '" + text_of(folder) +
                              "': " + (error ? error.message() : "it does not exist"));
    fs::remove_all(folder, error);
    if (error)
        throw errors::OSError("cannot delete the COM wrapper cache '" + text_of(folder) +
                              "': " + error.message());
}

}  // namespace

nativegate::com::Object ComCacheRepair::operator()(const std::vector<std::string>& progids) const {
    try {
        return load_com(progids);
    } catch (const errors::AttributeLookupError&) {
        // A damaged cache: repaired below, outside this handler.
    }
    drop_wrapper_modules(com->client().loaded_modules());
    delete_folder(cache_folder_under_local_app_data());
    return load_com(progids);
}

void install_com_cache_repair(nativegate::com::ComModule& com) {
    com.load_com = ComCacheRepair{&com, com.load_com};
}

}  // namespace vox_relay::outputs
