#include <execinfo.h>

#include <cstdlib>
#include <memory>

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

std::vector<std::string> describe_call_trace(const std::vector<void*>& trace) {
    std::vector<std::string> lines;
    if (trace.empty()) return lines;
    std::unique_ptr<char*, decltype(&std::free)> symbols(
        ::backtrace_symbols(trace.data(), static_cast<int>(trace.size())), &std::free);
    for (std::size_t i = 0; i < trace.size(); ++i) {
        lines.emplace_back(symbols ? symbols.get()[i] : "?");
    }
    return lines;
}

}  // namespace errors
