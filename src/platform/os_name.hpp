// The name of the running operating system: "Windows", "Darwin" or "Linux".
#pragma once

#include <string>

namespace platform {

std::string os_name();

// "32bit" or "64bit": the width of a pointer in the running process.
constexpr const char* process_architecture() { return sizeof(void*) == 4 ? "32bit" : "64bit"; }

}  // namespace platform
