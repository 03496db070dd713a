/*
 * Wraps the COM loader's load_com so that an attribute-lookup failure triggers a cache repair and
 * one retry. The repair first drops the client's loaded wrapper modules, then deletes its cache
 * folder on disk, and only then calls the saved function again. install_com_cache_repair swaps the
 * entry and keeps the previous function to call.
 */
#include "vox_relay/outputs/com_cache_repair.hpp"

#include <filesystem>
#include <system_error>

#include "errors/error_kinds.hpp"
#include "platform/utf8_path.hpp"

namespace vox_relay::outputs {
namespace {

namespace fs = std::filesystem;

void drop_wrapper_modules(nativegate::automation::ModuleTable& table) {
    const std::string prefix = nativegate::automation::wrapper_prefix();
    // The names are copied first so that removing entries does not disturb the list being walked.
    const std::vector<std::string> names = table.names();
    for (const std::string& name : names)
        if (name.starts_with(prefix)) table.remove(name);
}

void delete_folder(const fs::path& folder) {
    std::error_code error;
    // An error from exists supplies the message; plain absence is reported as "it does not exist".
    const bool present = fs::exists(folder, error);
    if (!present)
        throw errors::OSError("cannot delete the COM wrapper cache '" + platform::utf8_of(folder) +
                              "': " + (error ? error.message() : "it does not exist"));
    fs::remove_all(folder, error);
    if (error)
        throw errors::OSError("cannot delete the COM wrapper cache '" + platform::utf8_of(folder) +
                              "': " + error.message());
}

}  // namespace

nativegate::com::Object ComCacheRepair::operator()(const std::vector<std::string>& progids) const {
    try {
        return load_com(progids);
    } catch (const errors::AttributeLookupError&) {
        // A damaged cache: repaired below, outside this handler.
    }
    nativegate::automation::AutomationClient& client = com->client();
    drop_wrapper_modules(client.loaded_modules());
    // The folder the client keeps its wrappers in, wherever the user's
    // temporary folder lies.
    delete_folder(client.cache_folder());
    // A second failure of any kind passes unchanged; there is no third try.
    return load_com(progids);
}

void install_com_cache_repair(nativegate::com::ComModule& com) {
    // The repair keeps a pointer to `com`, so `com` must outlive the entry that holds it.
    com.load_com = ComCacheRepair{&com, com.load_com};
}

}  // namespace vox_relay::outputs
