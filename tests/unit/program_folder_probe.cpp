// Reports, one a line on standard output (UTF-8), where the library finds its
// files when this program runs from the folder it was copied to:
//   app_path <program folder>
//   client_library_path <path of nvdaControllerClient64.dll>
//   datafile <each file find_datafiles names>
//   loaded <path the library was loaded from> | load_error <error text>
#include <cstdio>
#include <string>

#include "errors/error_kinds.hpp"
#include "hostkit/paths.hpp"
#include "vox_relay/find_datafiles.hpp"
#include "vox_relay/load_library.hpp"

namespace {

void report(const std::string& key, const std::string& value) {
    const std::string line = key + " " + value + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
}

}  // namespace

int main() {
    report("app_path", hostkit::paths::app_path());
    report("client_library_path", vox_relay::client_library_path("nvdaControllerClient64.dll"));
    for (const auto& [destination, files] : vox_relay::find_datafiles())
        for (const auto& file : files) report("datafile", file);
    try {
        report("loaded", vox_relay::load_library("nvdaControllerClient64.dll")->path());
    } catch (const errors::OSError& error) {
        report("load_error", error.what());
    }
    return 0;
}
