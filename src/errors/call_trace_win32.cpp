#include <windows.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "errors/call_trace.hpp"
#include "errors/pe_symbols.hpp"

namespace errors {
namespace {

// The symbols of each module a trace passes through, read from its file once.
const PeSymbols& symbols_of(HMODULE module) {
    static std::mutex guard;
    static std::map<HMODULE, std::unique_ptr<PeSymbols>> read;
    const std::lock_guard<std::mutex> lock(guard);
    auto& symbols = read[module];
    if (!symbols) {
        std::vector<wchar_t> path(MAX_PATH);
        DWORD length = 0;
        while ((length = ::GetModuleFileNameW(module, path.data(), DWORD(path.size()))) ==
               path.size())
            path.resize(path.size() * 2);
        std::ifstream image;
        if (length > 0)
            image.open(std::filesystem::path(std::wstring(path.data(), length)), std::ios::binary);
        symbols = std::make_unique<PeSymbols>(image);
    }
    return *symbols;
}

}  // namespace

std::vector<void*> capture_call_trace() {
    constexpr ULONG kMaxFrames = 62;
    void* frames[kMaxFrames];
    // Skip this function and the error constructor that called it.
    const USHORT count = ::CaptureStackBackTrace(2, kMaxFrames, frames, nullptr);
    return std::vector<void*>(frames, frames + count);
}

// No debugging database is shipped; the names come from the COFF symbol table
// that MinGW-w64 leaves in the image. A frame in a stripped image stays unnamed.
std::optional<std::string> symbol_at(const void* address) {
    HMODULE module = nullptr;
    if (!::GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            static_cast<LPCWSTR>(address), &module))
        return std::nullopt;
    const auto rva = static_cast<std::uint32_t>(static_cast<const char*>(address) -
                                                reinterpret_cast<const char*>(module));
    auto symbol = symbols_of(module).function_at(rva);
#ifndef _WIN64
    // 32-bit symbols carry a leading underscore, and stdcall ones "@<bytes>".
    if (symbol && symbol->starts_with("_")) symbol->erase(0, 1);
    if (symbol && !symbol->starts_with("_Z")) {
        const std::size_t at = symbol->rfind('@');
        if (at != std::string::npos && at > 0) symbol->erase(at);
    }
#endif
    return symbol;
}

}  // namespace errors
