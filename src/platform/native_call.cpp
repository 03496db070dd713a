#include "platform/native_call.hpp"

#include <string>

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

template <typename Fn>
int dispatch(void* function, const std::vector<W>& a) {
    switch (a.size()) {
        case 0:
            return reinterpret_cast<typename Fn::F0>(function)();
        case 1:
            return reinterpret_cast<typename Fn::F1>(function)(a[0]);
        case 2:
            return reinterpret_cast<typename Fn::F2>(function)(a[0], a[1]);
        case 3:
            return reinterpret_cast<typename Fn::F3>(function)(a[0], a[1], a[2]);
        case 4:
            return reinterpret_cast<typename Fn::F4>(function)(a[0], a[1], a[2], a[3]);
        case 5:
            return reinterpret_cast<typename Fn::F5>(function)(a[0], a[1], a[2], a[3], a[4]);
        case 6:
            return reinterpret_cast<typename Fn::F6>(function)(a[0], a[1], a[2], a[3], a[4], a[5]);
        case 7:
            return reinterpret_cast<typename Fn::F7>(function)(a[0], a[1], a[2], a[3], a[4], a[5],
                                                               a[6]);
        case 8:
            return reinterpret_cast<typename Fn::F8>(function)(a[0], a[1], a[2], a[3], a[4], a[5],
                                                               a[6], a[7]);
        default:
            throw errors::TypeError("a native call takes at most " +
                                    std::to_string(kMaxNativeArguments) + " arguments, got " +
                                    std::to_string(a.size()));
    }
}

struct StandardTypes {
    using F0 = int(PLATFORM_STDCALL*)();
    using F1 = int(PLATFORM_STDCALL*)(W);
    using F2 = int(PLATFORM_STDCALL*)(W, W);
    using F3 = int(PLATFORM_STDCALL*)(W, W, W);
    using F4 = int(PLATFORM_STDCALL*)(W, W, W, W);
    using F5 = int(PLATFORM_STDCALL*)(W, W, W, W, W);
    using F6 = int(PLATFORM_STDCALL*)(W, W, W, W, W, W);
    using F7 = int(PLATFORM_STDCALL*)(W, W, W, W, W, W, W);
    using F8 = int(PLATFORM_STDCALL*)(W, W, W, W, W, W, W, W);
};

struct CTypes {
    using F0 = int(PLATFORM_CDECL*)();
    using F1 = int(PLATFORM_CDECL*)(W);
    using F2 = int(PLATFORM_CDECL*)(W, W);
    using F3 = int(PLATFORM_CDECL*)(W, W, W);
    using F4 = int(PLATFORM_CDECL*)(W, W, W, W);
    using F5 = int(PLATFORM_CDECL*)(W, W, W, W, W);
    using F6 = int(PLATFORM_CDECL*)(W, W, W, W, W, W);
    using F7 = int(PLATFORM_CDECL*)(W, W, W, W, W, W, W);
    using F8 = int(PLATFORM_CDECL*)(W, W, W, W, W, W, W, W);
};

}  // namespace

int call_native(void* function, CallingConvention convention, const std::vector<W>& arguments) {
    if (convention == CallingConvention::Standard)
        return dispatch<StandardTypes>(function, arguments);
    return dispatch<CTypes>(function, arguments);
}

}  // namespace platform
