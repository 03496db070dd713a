/*
 * Computes the per-user data, documents and applications folders for a named system, choosing each
 * answer by the flags that system_flags derives from the name. Windows answers come from the shell
 * folders; the others are built from the home folder with join.
 */
#include "hostkit/user_folders.hpp"

#include <algorithm>

#include "errors/error_kinds.hpp"
#include "hostkit/file_utilities.hpp"
#include "hostkit/paths.hpp"
#include "hostkit/shell_folders.hpp"
#include "platform/home_folder.hpp"
#include "platform/utf8_path.hpp"

namespace hostkit::paths {
namespace {

using platform::path_from_utf8;
using platform::utf8_of;

// `name` after `folder`, with the system's separator between them unless
// `folder` already ends in one; a `name` that is an absolute path stands alone.
std::string join(const std::string& folder, const std::string& name) {
    // Both strings are converted from UTF-8 to paths, joined with the path type's / operator, and
    // the result is converted back to UTF-8.
    return utf8_of(path_from_utf8(folder) / path_from_utf8(name));
}

}  // namespace

std::string app_data_path_on(std::string_view os, const std::string& app_name) {
    const SystemFlags system = system_flags(os);
    if (system.is_windows) return join(shell_folders::appdata(), app_name);
    if (system.is_mac)
        return join(join(join(platform::home_folder(), "Library"), "Application Support"),
                    app_name);
    if (system.is_linux) {
        std::string hidden = "." + app_name;
        // Only spaces change: "My App" becomes ".My_App" under the home folder.
        std::replace(hidden.begin(), hidden.end(), ' ', '_');
        return join(platform::home_folder(), hidden);
    }
    // Reached when the name sets none of the three flags.
    throw errors::RuntimeError("Unsupported platform");
}

std::string app_data_path(const std::string& app_name) {
    return app_data_path_on(plat(), app_name);
}

std::string prepare_app_data_path(const std::string& app_name) {
    return ensure_path(app_data_path(app_name));
}

std::string documents_path_on(std::string_view os) {
    const SystemFlags system = system_flags(os);
    if (system.is_windows) return shell_folders::my_documents();
    if (system.is_mac) return join(platform::home_folder(), "Documents");
    // Every system but Windows and macOS ends here, Linux included, so unlike app_data_path_on
    // this never throws for an unknown name.
    return platform::home_folder();
}

std::string documents_path() { return documents_path_on(plat()); }

std::optional<std::string> get_applications_path_on(std::string_view os) {
    const SystemFlags system = system_flags(os);
    if (system.is_windows) return shell_folders::program_files();
    if (system.is_mac) return "/Applications";
    return std::nullopt;
}

std::optional<std::string> get_applications_path() { return get_applications_path_on(plat()); }

}  // namespace hostkit::paths
