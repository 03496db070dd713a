/*
 * Calls a native function through a table built at compile time, with one pair of callers for each
 * argument count from zero to kMaxNativeArguments. Each caller casts the pointer to a function
 * type taking that many words in the stdcall or cdecl convention, and expands the vector into the
 * call. call_native checks the count, then picks the row by the argument count and the column by
 * the convention.
 */
#include "platform/native_call.hpp"

#include <array>
#include <string>
#include <utility>

#include "errors/error_kinds.hpp"

// The two conventions differ only in 32-bit x86 code.
#if defined(__i386__)
#define PLATFORM_STDCALL __attribute__((stdcall))
#define PLATFORM_CDECL __attribute__((cdecl))
#else
#define PLATFORM_STDCALL
#define PLATFORM_CDECL
#endif

namespace platform {
namespace {

using W = std::intptr_t;

// Every argument travels as one machine word; `Index` only counts them.
template <std::size_t Index>
using Word = W;

// Expands a[0] to a[N-1] with no bounds check, so the vector must hold at least N words; that
// holds because call_native picks the row by the vector's size.
template <std::size_t... I>
int call_standard(void* function, const std::vector<W>& a, std::index_sequence<I...>) {
    using Function = int(PLATFORM_STDCALL*)(Word<I>...);
    return reinterpret_cast<Function>(function)(a[I]...);
}

template <std::size_t... I>
int call_c(void* function, const std::vector<W>& a, std::index_sequence<I...>) {
    using Function = int(PLATFORM_CDECL*)(Word<I>...);
    return reinterpret_cast<Function>(function)(a[I]...);
}

using Caller = int (*)(void*, const std::vector<W>&);

template <std::size_t... Count>
constexpr std::array<std::array<Caller, 2>, sizeof...(Count)> callers(
    std::index_sequence<Count...>) {
    return {{{[](void* f, const std::vector<W>& a) {
                  return call_standard(f, a, std::make_index_sequence<Count>{});
              },
              [](void* f, const std::vector<W>& a) {
                  return call_c(f, a, std::make_index_sequence<Count>{});
              }}...}};
}

// Indexed by the number of arguments, then by the convention.
constexpr auto kCallers = callers(std::make_index_sequence<kMaxNativeArguments + 1>{});

}  // namespace

int call_native(void* function, CallingConvention convention, const std::vector<W>& arguments) {
    // This check comes first because kCallers has only kMaxNativeArguments + 1 rows.
    if (arguments.size() > kMaxNativeArguments)
        throw errors::TypeError("a native call takes at most " +
                                std::to_string(kMaxNativeArguments) + " arguments, got " +
                                std::to_string(arguments.size()));
    // Column 0 is stdcall and column 1 is cdecl, the order callers builds; for example, three
    // arguments in the C convention use kCallers[3][1].
    const std::size_t kind = convention == CallingConvention::Standard ? 0 : 1;
    return kCallers[arguments.size()][kind](function, arguments);
}

}  // namespace platform
