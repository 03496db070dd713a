#include "platform/utf8_path.hpp"

namespace platform {

// A POSIX path is a string of bytes, and the program's bytes are UTF-8.
std::filesystem::path path_from_utf8(std::string_view text) {
    return std::filesystem::path(std::string(text));
}

std::string utf8_of(const std::filesystem::path& path) { return path.native(); }

}  // namespace platform
