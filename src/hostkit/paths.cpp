#include "hostkit/paths.hpp"

#include <filesystem>

#include "hostkit/shell_folders.hpp"
#include "platform/executable_path.hpp"
#include "platform/os_name.hpp"
#include "platform/utf8_path.hpp"

namespace hostkit::paths {
namespace {

struct Facts {
    std::string plat;
    bool is_windows;
    bool is_mac;
    bool is_linux;
    bool is_self_extracting;
};

const Facts& facts() {
    static const Facts settled = [] {
        Facts f;
        f.plat = platform::os_name();
        const SystemFlags flags = system_flags(f.plat);
        f.is_windows = flags.is_windows;
        f.is_mac = flags.is_mac;
        f.is_linux = flags.is_linux;
        // A built executable is never unpacked from a self-extracting package here.
        f.is_self_extracting = false;
        // Only the user folders use the shell folders, and only on Windows.
        if (f.is_windows) shell_folders::load();
        return f;
    }();
    return settled;
}

std::string folder_of(const std::string& path) {
    const std::filesystem::path absolute =
        std::filesystem::absolute(platform::path_from_utf8(path)).lexically_normal();
    return platform::utf8_of(absolute.parent_path());
}

}  // namespace

SystemFlags system_flags(std::string_view os) {
    return {.is_windows = os == "Windows", .is_mac = os == "Darwin", .is_linux = os == "Linux"};
}

const std::string& plat() { return facts().plat; }
bool is_windows() { return facts().is_windows; }
bool is_mac() { return facts().is_mac; }
bool is_linux() { return facts().is_linux; }
bool is_self_extracting() { return facts().is_self_extracting; }

bool is_frozen() { return true; }

std::string get_executable() { return platform::executable_path(); }

std::string get_module(int) { return get_executable(); }

std::string executable_directory() { return folder_of(get_executable()); }

std::string app_path() { return executable_directory(); }

std::string embedded_data_path() { return app_path(); }

bool is_interactive() { return false; }

std::string module_path(int level) { return folder_of(get_module(level)); }

}  // namespace hostkit::paths
