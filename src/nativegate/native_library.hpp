// A loaded native library whose exports are called by name.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "platform/dynamic_library.hpp"
#include "platform/native_call.hpp"

namespace nativegate {

using platform::CallingConvention;

// The kinds an export's arguments can be declared as.
enum class ArgType {
    WideString,  // pointer to a NUL-terminated UTF-16 string
    ByteString,  // pointer to the bytes followed by a NUL byte
    CInt,
};

// A byte string, as distinct from a text.
struct Bytes {
    std::string data;
};

// One argument of a call: a text (UTF-8), a byte string, an integer or a truth value.
using Arg = std::variant<std::string, Bytes, int, bool>;

class NativeLibrary {
  public:
    NativeLibrary(std::string path, platform::LibraryHandle handle, CallingConvention convention);

    const std::string& path() const noexcept { return path_; }
    CallingConvention convention() const noexcept { return convention_; }
    bool has_export(const std::string& name) const;

    // Attaches argument types to an export, so that every later call of it
    // through this library converts its arguments to them. Throws
    // errors::AttributeLookupError when the library has no such export.
    void set_argtypes(const std::string& name, std::vector<ArgType> types);

    // Calls the export `name` and returns its result as a C int. Without
    // attached types a text passes as a wide string and an integer or truth
    // value as a C int. Throws errors::AttributeLookupError for a missing
    // export and errors::TypeError for arguments that do not convert.
    int call(const std::string& name, const std::vector<Arg>& args = {});

  private:
    void* lookup(const std::string& name) const;

    std::string path_;
    platform::LibraryHandle handle_;
    CallingConvention convention_;
    std::map<std::string, std::vector<ArgType>> argtypes_;
};

}  // namespace nativegate
