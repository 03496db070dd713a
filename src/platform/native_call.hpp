// Calling a native export whose arguments are all machine words (C ints and
// pointers), in the standard Windows or the C calling convention.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

enum class CallingConvention {
    Standard,  // stdcall on 32-bit Windows
    C,         // cdecl
};

// The most arguments an export can be called with.
constexpr std::size_t kMaxNativeArguments = 8;

// Calls `function` with `arguments` and reads its result as a C int. Every
// argument is passed as one machine word, which is how C ints and pointers
// travel on the supported targets. Throws errors::TypeError for too many
// arguments.
int call_native(void* function, CallingConvention convention,
                const std::vector<std::intptr_t>& arguments);

}  // namespace platform
