#include "hostkit/paths.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "errors/error_kinds.hpp"
#include "hostkit/shell_folders.hpp"
#include "platform/executable_path.hpp"
#include "platform/os_name.hpp"
#include "platform/utf8_path.hpp"

namespace hostkit::paths {
namespace {

namespace fs = std::filesystem;
using platform::path_from_utf8;
using platform::utf8_of;

const Facts& facts() {
    static const Facts settled = settle_facts(platform::os_name(), shell_folders::load);
    return settled;
}

fs::path absolute_folder_of(const std::string& path) {
    return fs::absolute(path_from_utf8(path)).lexically_normal().parent_path();
}

std::string folder_of(const std::string& path) { return utf8_of(absolute_folder_of(path)); }

// In a macOS program folder the running executable is the runtime launcher;
// the program's own executable is the other entry beside it.
std::string executable_beside_launcher(const std::string& running_executable) {
    const fs::path folder = absolute_folder_of(running_executable);
    std::vector<fs::path> entries;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        entries.push_back(it->path().filename());
    if (error)
        throw errors::OSError("cannot list the program folder '" + utf8_of(folder) +
                              "': " + error.message());
    const auto launcher = std::find(entries.begin(), entries.end(), fs::path(kRuntimeLauncherName));
    if (launcher != entries.end()) entries.erase(launcher);
    if (entries.empty())
        throw errors::IndexError("the program folder '" + utf8_of(folder) +
                                 "' holds no executable beside the runtime launcher");
    return utf8_of(folder / entries.front());
}

}  // namespace

SystemFlags system_flags(std::string_view os) {
    return {.is_windows = os == "Windows", .is_mac = os == "Darwin", .is_linux = os == "Linux"};
}

Facts settle_facts(std::string os, const std::function<void()>& load_shell_folders) {
    Facts settled;
    settled.plat = std::move(os);
    settled.flags = system_flags(settled.plat);
    // A built executable is never unpacked from a self-extracting package here.
    settled.is_self_extracting = false;
    // Only the user folders use the shell folders, and only on Windows.
    if (settled.flags.is_windows) load_shell_folders();
    return settled;
}

void initialise() { facts(); }

const std::string& plat() { return facts().plat; }
bool is_windows() { return facts().flags.is_windows; }
bool is_mac() { return facts().flags.is_mac; }
bool is_linux() { return facts().flags.is_linux; }
bool is_self_extracting() { return facts().is_self_extracting; }

bool is_frozen() { return true; }

std::string get_executable_on(std::string_view os, const std::string& running_executable) {
    if (system_flags(os).is_mac) return executable_beside_launcher(running_executable);
    return running_executable;
}

// The system's name is asked here, not taken from plat(): the announcer asks
// for the program folder before the speech library starts, and that must
// not settle the component (on Windows: load folderfinder) ahead of it.
std::string get_executable() {
    return get_executable_on(platform::os_name(), platform::executable_path());
}

std::string get_module(int) { return get_executable(); }

std::string executable_directory() { return folder_of(get_executable()); }

std::string app_path() { return executable_directory(); }

std::string embedded_data_path() { return app_path(); }

bool is_interactive() { return false; }

std::string module_path(int level) { return folder_of(get_module(level)); }

}  // namespace hostkit::paths
