#include "nativegate/library_loader.hpp"

namespace nativegate {

std::shared_ptr<NativeLibrary> LibraryLoader::load(const std::string& path) {
    if (const auto found = loaded_.find(path); found != loaded_.end()) return found->second;
    auto library = std::make_shared<NativeLibrary>(path, platform::open_library(path), convention_);
    loaded_.emplace(path, library);
    return library;
}

LibraryLoader& standard_loader() {
    static LibraryLoader loader(CallingConvention::Standard);
    return loader;
}

LibraryLoader& c_loader() {
    static LibraryLoader loader(CallingConvention::C);
    return loader;
}

}  // namespace nativegate
