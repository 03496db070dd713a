// Call traces for error reports.
#pragma once

#include <string>
#include <vector>

namespace errors {

// Return addresses of the current call stack, innermost first, without the
// frames of the capture itself. Empty where the toolchain offers no trace.
std::vector<void*> capture_call_trace();

// One readable line per address (symbol or module and offset, as available).
std::vector<std::string> describe_call_trace(const std::vector<void*>& trace);

}  // namespace errors
