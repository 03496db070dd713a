// Call traces for error reports.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace errors {

// Return addresses of the current call stack, innermost first, without the
// frames of the capture itself. Empty where the toolchain offers no trace.
std::vector<void*> capture_call_trace();

// The names of the functions of a trace, innermost first, one a line, for a
// person to read or listen to: demangled, without parameter lists. A frame
// whose function has no name to be found is left out, and so are the error
// kinds' own constructors and everything below main. Empty when no frame has
// a name.
std::vector<std::string> describe_call_trace(const std::vector<void*>& trace);

// The symbol of the function that holds the code at `address`, as the
// system's symbol tables spell it (mangled), or nothing. One file per system.
std::optional<std::string> symbol_at(const void* address);

// The readable form of a symbol: demangled, without the parameter list, the
// qualifiers after it and the compiler's clone suffixes. A symbol that is no
// mangled C++ name is returned as it is.
std::string readable_function_name(const std::string& symbol);

}  // namespace errors
