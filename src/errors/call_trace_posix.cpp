#include <dlfcn.h>
#include <execinfo.h>

#include "errors/call_trace.hpp"

namespace errors {

std::vector<void*> capture_call_trace() {
    constexpr int kMaxFrames = 64;
    void* frames[kMaxFrames];
    const int count = ::backtrace(frames, kMaxFrames);
    // Skip this function and the error constructor that called it.
    constexpr int kSkipped = 2;
    if (count <= kSkipped) return {};
    return std::vector<void*>(frames + kSkipped, frames + count);
}

// The dynamic symbol tables know the exported functions of every library and,
// since it links with -rdynamic, of the executable; dladdr names a function
// only when the address lies inside it. Functions of internal linkage have no
// entry there and stay unnamed.
std::optional<std::string> symbol_at(const void* address) {
    Dl_info info{};
    if (::dladdr(address, &info) == 0 || info.dli_sname == nullptr) return std::nullopt;
    return std::string(info.dli_sname);
}

}  // namespace errors
