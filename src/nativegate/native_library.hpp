// A loaded native library whose exports are called by name.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "platform/dynamic_library.hpp"
#include "platform/native_call.hpp"

namespace nativegate {

using platform::CallingConvention;

// The kinds an export's arguments can be declared as.
enum class ArgType {
    WideString,  // pointer to a NUL-terminated UTF-16 string: a text, or a caller's buffer
    ByteString,  // pointer to the bytes followed by a NUL byte
    CInt,
    Handle,  // a pointer-sized value (HWND, HANDLE); an integer passes widened
    UInt32,  // an unsigned 32-bit integer (DWORD)
};

// A byte string, as distinct from a text.
struct Bytes {
    std::string data;
};

// A pointer-sized value such as a window or access-token handle.
struct Handle {
    std::uintptr_t value = 0;
};

// A buffer of UTF-16 units that the caller owns and the export writes into;
// it passes as its address, so the caller reads the export's text from it.
struct WideBuffer {
    std::span<char16_t> units;
};

// One argument of a call: a text (UTF-8), a byte string, an integer, a truth
// value, an unsigned 32-bit integer, a handle or a caller's buffer.
using Arg = std::variant<std::string, Bytes, int, bool, std::uint32_t, Handle, WideBuffer>;

// Receives the C int result of an export and returns what the call returns
// instead; it may throw to report a failure the result stands for.
using ResultChecker = std::function<int(int)>;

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

    // Attaches a result checker to an export: every later call of it through
    // this library hands its result to `checker` and returns what that
    // returns; an empty checker takes the export's checker away. Throws
    // errors::AttributeLookupError when the library has no such export.
    void set_result_checker(const std::string& name, ResultChecker checker);

    // Calls the export `name` and returns its result as a C int, or as its
    // result checker returns it. Without attached types a text passes as a
    // wide string, a byte string as its bytes, a buffer as its address and a
    // number or truth value as one machine word. Throws
    // errors::AttributeLookupError for a missing export and errors::TypeError
    // for arguments that do not convert.
    int call(const std::string& name, const std::vector<Arg>& args = {});

  private:
    void* lookup(const std::string& name) const;

    std::string path_;
    platform::LibraryHandle handle_;
    CallingConvention convention_;
    std::map<std::string, std::vector<ArgType>> argtypes_;
    std::map<std::string, ResultChecker> result_checkers_;
};

}  // namespace nativegate
