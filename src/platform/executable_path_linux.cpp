/*
 * Finds the running executable on Linux by reading the /proc/self/exe link, turning a failure into
 * errors::OSError and the path into UTF-8 with utf8_of.
 */
#include <filesystem>
#include <system_error>

#include "errors/error_kinds.hpp"
#include "platform/executable_path.hpp"
#include "platform/utf8_path.hpp"

namespace platform {

std::string executable_path() {
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) throw errors::OSError("cannot locate the running executable: " + error.message());
    return utf8_of(path);
}

}  // namespace platform
