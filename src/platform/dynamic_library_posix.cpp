/*
 * Loads libraries with dlopen and finds exports with dlsym. open_library binds every symbol at
 * load time and keeps them out of the global namespace. open_library_in_mode passes the caller's
 * flags through and uses dlerror to tell a library that is simply absent from a failed load.
 */
#include <dlfcn.h>

#include "errors/error_kinds.hpp"
#include "platform/dynamic_library.hpp"

namespace platform {

LibraryHandle open_library(const std::string& path) {
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = ::dlerror();
        throw errors::OSError("cannot load library '" + path +
                              "': " + (reason != nullptr ? reason : "unknown reason"));
    }
    return handle;
}

void* find_export(LibraryHandle library, const std::string& name) {
    return ::dlsym(library, name.c_str());
}

LibraryHandle open_library_in_mode(const std::string& path, int mode) {
    ::dlerror();
    // The dlerror call above clears any earlier error, so a null reason below means this dlopen
    // gave none.
    void* handle = ::dlopen(path.c_str(), mode);
    if (handle != nullptr) return handle;
    const char* reason = ::dlerror();
    if (reason == nullptr) return nullptr;
    throw errors::OSError("cannot load library '" + path + "': " + reason);
}

}  // namespace platform
