// The two library loaders, one per calling convention. Each keeps every
// library it has loaded, keyed by the exact path text, for the life of the
// process; a load that fails is not remembered.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "nativegate/native_library.hpp"

namespace nativegate {

class LibraryLoader {
  public:
    explicit LibraryLoader(CallingConvention convention) : convention_(convention) {}

    // The library at `path`, loaded on the first request for that exact text.
    // Throws errors::OSError when it cannot be loaded.
    std::shared_ptr<NativeLibrary> load(const std::string& path);

  private:
    CallingConvention convention_;
    std::map<std::string, std::shared_ptr<NativeLibrary>> loaded_;
};

// Loads libraries called in the standard Windows calling convention.
LibraryLoader& standard_loader();
// Loads libraries called in the C calling convention.
LibraryLoader& c_loader();

}  // namespace nativegate
