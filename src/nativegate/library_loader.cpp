/*
 * Caches libraries per loader by path text and optional mode, handing out the same shared
 * NativeLibrary on repeated requests; a failed load is not cached, so a later request tries again.
 */
#include "nativegate/library_loader.hpp"

namespace nativegate {

std::shared_ptr<NativeLibrary> LibraryLoader::load(const std::string& path) {
    return load(path, std::nullopt);
}

std::shared_ptr<NativeLibrary> LibraryLoader::load(const std::string& path,
                                                   std::optional<int> mode) {
    // No mode and an explicit mode are different keys, so one path may be opened once each way.
    auto key = std::make_pair(path, mode);
    if (const auto found = loaded_.find(key); found != loaded_.end()) return found->second;
    const platform::LibraryHandle handle =
        mode ? platform::open_library_in_mode(path, *mode) : platform::open_library(path);
    if (handle == nullptr) return nullptr;
    auto library = std::make_shared<NativeLibrary>(path, handle, convention_);
    loaded_.emplace(std::move(key), library);
    return library;
}

LibraryLoader& standard_loader() {
    // A function-local static is made on the first call, so each loader exists only once it is
    // used.
    static LibraryLoader loader(CallingConvention::Standard);
    return loader;
}

LibraryLoader& c_loader() {
    static LibraryLoader loader(CallingConvention::C);
    return loader;
}

}  // namespace nativegate
