// The two library loaders, one per calling convention. Each keeps every
// library it has loaded, keyed by the exact path text (and the loading mode,
// when one is given), for the life of the process; a load that fails is not
// remembered.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "nativegate/native_library.hpp"

namespace nativegate {

class LibraryLoader {
  public:
    explicit LibraryLoader(CallingConvention convention) : convention_(convention) {}

    // The library at `path`, loaded on the first request for that exact text.
    // Throws errors::OSError when it cannot be loaded.
    std::shared_ptr<NativeLibrary> load(const std::string& path);
    // The same, loaded in the system loader's own `mode` (platform::
    // open_library_in_mode); nullptr when that mode gives no library.
    std::shared_ptr<NativeLibrary> load(const std::string& path, std::optional<int> mode);

  private:
    CallingConvention convention_;
    std::map<std::pair<std::string, std::optional<int>>, std::shared_ptr<NativeLibrary>> loaded_;
};

// Loads libraries called in the standard Windows calling convention.
LibraryLoader& standard_loader();
// Loads libraries called in the C calling convention.
LibraryLoader& c_loader();

}  // namespace nativegate
