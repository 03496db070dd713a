#include "hostkit/file_utilities.hpp"

#include <filesystem>
#include <system_error>

#include "errors/error_kinds.hpp"
#include "platform/file_opener.hpp"
#include "platform/utf8_path.hpp"
#include "unicode/alphanumeric.hpp"
#include "unicode/utf_conversion.hpp"

namespace hostkit::paths {
namespace {

namespace fs = std::filesystem;
using platform::path_from_utf8;
using platform::utf8_of;

bool is_high_surrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

bool is_safe(char32_t c) {
    return unicode::is_alphanumeric(c) ||
           (c < 0x80 && SAFE_FILE_CHARS.find(static_cast<char>(c)) != std::string_view::npos);
}

[[noreturn]] void cannot_create(const fs::path& folder, const std::error_code& error) {
    throw errors::OSError("cannot create folder '" + utf8_of(folder) + "': " + error.message());
}

void make_folders(const fs::path& folder);

// Makes the missing parent `parent` of `folder`; one that exists by the time
// it is made is fine.
void make_parent(const fs::path& parent, const fs::path& folder) {
    std::error_code error;
    if (parent.empty() || parent == folder || fs::exists(parent, error)) return;
    try {
        make_folders(parent);
    } catch (const errors::OSError&) {
        if (!fs::is_directory(parent, error)) throw;
    }
}

// Creates `folder` after every missing parent; `folder` itself must not
// exist yet. A trailing separator or "." names the folder before it, and
// "a/b/.." names a folder that exists once "a/b" does.
void make_folders(const fs::path& folder) {
    const fs::path name = folder.filename();
    const fs::path parent = folder.parent_path();
    if ((name.empty() || name == ".") && !parent.empty() && parent != folder) {
        make_folders(parent);
        return;
    }
    make_parent(parent, folder);
    std::error_code error;
    if (name == "..") {
        if (!fs::is_directory(folder, error))
            cannot_create(folder, error ? error : std::make_error_code(std::errc::not_a_directory));
        return;
    }
    if (!fs::create_directory(folder, error)) {
        if (!error) error = std::make_error_code(std::errc::file_exists);
        cannot_create(folder, error);
    }
}

}  // namespace

std::string safe_filename(std::string_view filename) {
    // Bytes that are not valid UTF-8 arrive as U+FFFD, which is not safe.
    const std::u16string units = unicode::utf8_to_utf16(filename);
    std::u16string kept;
    for (std::size_t i = 0; i < units.size(); ++i) {
        std::size_t length = 1;
        char32_t c = units[i];
        if (is_high_surrogate(units[i]) && i + 1 < units.size() && is_low_surrogate(units[i + 1])) {
            c = 0x10000 + ((char32_t{units[i]} - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            length = 2;
        }
        if (is_safe(c)) kept.append(units, i, length);
        i += length - 1;
    }
    const auto first = kept.find_first_not_of(u" .");
    if (first == std::u16string::npos) return {};
    const auto last = kept.find_last_not_of(u" .");
    return unicode::utf16_to_utf8(std::u16string_view(kept).substr(first, last - first + 1));
}

std::string ensure_path(const std::string& path) {
    const fs::path folder = path_from_utf8(path);
    std::error_code error;
    // Anything there counts, even a link that leads nowhere.
    if (fs::exists(fs::symlink_status(folder, error))) return path;
    make_folders(folder);
    return path;
}

void start_file(const std::string& path) { platform::open_with_associated_application(path); }

}  // namespace hostkit::paths
