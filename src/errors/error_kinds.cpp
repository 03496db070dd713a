/*
 * Stores each error's message and the call trace captured where it is constructed.
 */
#include "errors/error_kinds.hpp"

#include "errors/call_trace.hpp"

namespace errors {

Error::Error(const std::string& message)
    : std::runtime_error(message), trace_(errors::capture_call_trace()) {}

}  // namespace errors
