/*
 * Lists the client-library DLLs to ship, and only on Windows. find_datafiles initialises the
 * library, builds its "lib" folder under the embedded data path, and pairs the relative
 * destination with dll_files_in's listing. That listing keeps only the non-folder entries whose
 * names pass is_dll_name.
 */
#include "vox_relay/find_datafiles.hpp"

#include "hostkit/paths.hpp"
#include "platform/os_name.hpp"
#include "platform/utf8_path.hpp"
#include "unicode/ascii_case.hpp"
#include "vox_relay/initialise.hpp"

namespace vox_relay {

DataFiles find_datafiles() {
    namespace fs = std::filesystem;
    initialise();
    // Other systems get no pair at all, not a pair with no files.
    if (platform::os_name() != "Windows") return {};
    // Every component is built into the executable, so the library's own
    // folder is the one it is shipped in: program folder, "vox_relay".
    const fs::path folder =
        platform::path_from_utf8(hostkit::paths::embedded_data_path()) / "vox_relay" / "lib";
    // The destination is relative; only the source files carry full paths.
    return {{platform::utf8_of(fs::path("vox_relay") / "lib"), dll_files_in(folder)}};
}

bool is_dll_name(std::string_view name) {
    constexpr std::string_view kExtension = ".dll";
    return name.size() >= kExtension.size() &&
           unicode::equal_ignoring_ascii_case(name.substr(name.size() - kExtension.size()),
                                              kExtension);
}

std::vector<std::string> dll_files_in(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    std::error_code error;
    // An error while opening the folder yields no files. An error while advancing ends the loop
    // and keeps the files found before it.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        // If an entry's status cannot be read, is_directory answers false, so the entry is kept as
        // a file.
        std::error_code not_known;
        if (is_dll_name(platform::utf8_of(path.filename())) && !it->is_directory(not_known))
            files.push_back(platform::utf8_of(path));
    }
    return files;
}

}  // namespace vox_relay
