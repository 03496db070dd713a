/*
 * Loads libraries with LoadLibraryExW and finds exports with GetProcAddress; open_library is
 * open_library_in_mode with no flags. A failed load is worded from the system error. For
 * ERROR_BAD_EXE_FORMAT a sentence is added when the file's header shows it was built for the other
 * word size.
 */
#include <windows.h>

#include "errors/error_kinds.hpp"
#include "platform/dynamic_library.hpp"
#include "platform/error_text_win32.hpp"
#include "platform/library_word_size.hpp"
#include "platform/utf8_path.hpp"

namespace platform {
namespace {

// Why a library the system calls "bad EXE format" cannot load, when its
// header tells: it is built for the other word size.
std::string word_size_reason(const std::string& path) {
    const auto library = library_word_size(path);
    // No sentence is added when the header cannot be read or the sizes match, since then the word
    // size is not the reason.
    if (!library || *library == program_word_size()) return {};
    // For a 32-bit library in a 64-bit program the message ends: "The file is a 32-bit library;
    // this program is 64-bit and needs a 64-bit one."
    const std::string wanted = std::to_string(program_word_size()) + "-bit";
    return " The file is a " + std::to_string(*library) + "-bit library; this program is " +
           wanted + " and needs a " + wanted + " one.";
}

}  // namespace

LibraryHandle open_library(const std::string& path) { return open_library_in_mode(path, 0); }

void* find_export(LibraryHandle library, const std::string& name) {
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name.c_str()));
}

LibraryHandle open_library_in_mode(const std::string& path, int mode) {
    HMODULE module =
        ::LoadLibraryExW(path_from_utf8(path).c_str(), nullptr, static_cast<DWORD>(mode));
    // Here a null module always throws, so this function never returns nullptr.
    if (module == nullptr) {
        const DWORD code = ::GetLastError();
        std::string message =
            "cannot load library '" + path + "': " + windows_error_text(code, {path});
        if (code == ERROR_BAD_EXE_FORMAT) message += word_size_reason(path);
        throw errors::OSError(message);
    }
    return module;
}

}  // namespace platform
