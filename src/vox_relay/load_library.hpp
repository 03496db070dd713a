// Finds a screen reader's client library in the program's client-library
// folder and loads it.
#pragma once

#include <memory>
#include <string>

#include "nativegate/native_library.hpp"

namespace vox_relay {

// The path the client library `libname` is loaded from: program folder,
// "vox_relay", "lib", libname; or, when nothing exists there and something
// exists at program folder, "lib", "vox_relay", "lib", libname, that one.
std::string client_library_path(const std::string& libname);

// Loads `libname` from client_library_path() in the C calling convention when
// `cdll` is set, else in the standard Windows one. One library object per
// path and loader. Throws errors::OSError when it cannot be loaded.
std::shared_ptr<nativegate::NativeLibrary> load_library(const std::string& libname,
                                                        bool cdll = false);

}  // namespace vox_relay
