// Loading a native shared library by its base name, on Windows, Linux and
// macOS alike: the base name becomes the platform's file name, in the folder
// given for the process's word size, made absolute, and is handed to the
// platform's library loader.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "errors/error_kinds.hpp"
#include "nativegate/native_library.hpp"

namespace nativegate {

inline constexpr double version = 0.21;
inline constexpr const char* documentation =
    "\nQuickly and easily load shared libraries from various platforms. Also includes a "
    "nativegate.com module for loading com modules on Windows.\n";

class LibraryLoadError : public errors::OSError {
  public:
    using errors::OSError::OSError;
    const char* kind() const noexcept override { return "LibraryLoadError"; }
};

// What load_library hands the platform loader after the path, unchanged: the
// loading mode, when given (dlopen's flags, or LoadLibraryExW's on Windows).
struct LoadArguments {
    std::optional<int> mode;
};

// Loads the library file at a full path; answers nullptr when the platform
// loader gives no library without failing.
using Loader =
    std::function<std::shared_ptr<NativeLibrary>(const std::string&, const LoadArguments&)>;

// One operating system's way of loading libraries.
struct LibraryType {
    Loader loader;
    CallingConvention functype;  // the calling convention of the library's exports
    std::string prefix;          // put before a base name
    std::string extension;       // appended to the path
};

// Operating-system name -> its LibraryType, in insertion order: "Linux",
// "Darwin", and on Windows "Windows". Built once, at first use.
using TypesTable = std::vector<std::pair<std::string, LibraryType>>;
const TypesTable& TYPES();

// The row of `os` in TYPES. Throws errors::KeyError naming `os` when there is none.
const LibraryType& library_type(std::string_view os);

// Loads the library `library` (a base name) from the folder for the running
// word size, find_library_path's path, handing `further` to the platform
// loader unchanged. Throws the loader's errors::OSError when it cannot be
// loaded, and LibraryLoadError when the loader gives no library.
std::shared_ptr<NativeLibrary> load_library(const std::string& library,
                                            const std::string& x86_path = ".",
                                            const std::string& x64_path = ".",
                                            const LoadArguments& further = {});

// The running system's loader, with `file` and `further` unchanged.
std::shared_ptr<NativeLibrary> _do_load(const std::string& file, const LoadArguments& further);

// The absolute path of the library file for `libname`: prefix and name, in
// `x64_path` in a 64-bit process and `x86_path` otherwise, with the
// extension appended (always), against the current folder. Loads nothing
// and checks nothing on disk.
std::string find_library_path(const std::string& libname, const std::string& x86_path = ".",
                              const std::string& x64_path = ".");

// The running system's calling convention for library exports.
CallingConvention get_functype();

// ".dll", ".so" or ".dylib", for the running system.
const std::string& get_library_extension();

}  // namespace nativegate
