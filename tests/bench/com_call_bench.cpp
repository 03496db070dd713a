// The cost of a call by name through the COM wrapper cache against a direct
// IDispatch::Invoke with a known DISPID, on the fake automation server. The
// two kinds of call alternate, each timed on its own with the processor's
// time-stamp counter; the medians over 10,000 calls of each are printed.
// With --only, it makes COUNT calls of one kind and times nothing, for a
// count of the instructions they take (com_call_instructions.sh).
//
// Usage: com_call_bench.exe [--only by-name|by-dispid|direct COUNT]
// (the fake server DLL lies beside it)
#include <intrin.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "nativegate/automation/client.hpp"
#include "platform/com_win32.hpp"

namespace {

namespace fs = std::filesystem;
using nativegate::automation::Object;
using nativegate::automation::Value;

constexpr int kCalls = 10000;
constexpr int kWarmUp = 1000;
constexpr DISPID kEchoDispid = 1;  // as the fake's IDL declares it
constexpr const wchar_t* kText = L"101, 200";

fs::path program_folder() {
    wchar_t path[MAX_PATH];
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    return fs::path(path).parent_path();
}

bool register_fake_server() {
    HMODULE dll = ::LoadLibraryW((program_folder() / "fake_automation.dll").c_str());
    if (dll == nullptr) return false;
    using Register = HRESULT(STDAPICALLTYPE*)();
    auto registered = reinterpret_cast<Register>(
        reinterpret_cast<void*>(::GetProcAddress(dll, "DllRegisterServer")));
    return registered != nullptr && SUCCEEDED(registered());
}

// Time-stamp counter ticks per nanosecond, against the performance counter.
double ticks_per_nanosecond() {
    LARGE_INTEGER frequency, start, now;
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&start);
    const unsigned long long tsc_start = __rdtsc();
    do {
        ::QueryPerformanceCounter(&now);
    } while (now.QuadPart - start.QuadPart < frequency.QuadPart / 5);
    const unsigned long long tsc_end = __rdtsc();
    const double nanoseconds = 1e9 * static_cast<double>(now.QuadPart - start.QuadPart) /
                               static_cast<double>(frequency.QuadPart);
    return static_cast<double>(tsc_end - tsc_start) / nanoseconds;
}

double median(std::vector<unsigned long long> ticks) {
    std::sort(ticks.begin(), ticks.end());
    return static_cast<double>(ticks[ticks.size() / 2]);
}

// What a caller that knows the DISPID does: the argument made, Invoke, the
// result read and everything freed.
void direct_echo(IDispatch* dispatch) {
    VARIANTARG argument;
    ::VariantInit(&argument);
    V_VT(&argument) = VT_BSTR;
    V_BSTR(&argument) = ::SysAllocString(kText);
    DISPPARAMS params{&argument, nullptr, 1, 0};
    VARIANT result;
    ::VariantInit(&result);
    EXCEPINFO exception{};
    UINT argument_error = 0;
    const HRESULT invoked =
        dispatch->Invoke(kEchoDispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params,
                         &result, &exception, &argument_error);
    if (FAILED(invoked))
        std::fprintf(stderr, "direct Invoke failed: 0x%08lX\n",
                     static_cast<unsigned long>(invoked));
    ::VariantClear(&result);
    ::VariantClear(&argument);
}

// Makes `count` calls of the kind named `kind`; false for an unknown kind.
bool only(const std::string& kind, int count, const Object& fake, IDispatch* dispatch,
          const std::string& text) {
    if (kind == "by-name") {
        for (int i = 0; i < count; ++i) fake.call("Echo", {text});
    } else if (kind == "by-dispid") {
        for (int i = 0; i < count; ++i)
            fake.invoke(kEchoDispid, platform::com::kInvokeMethod, {text});
    } else if (kind == "direct") {
        for (int i = 0; i < count; ++i) direct_echo(dispatch);
    } else {
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const bool one_kind = argc == 4 && std::string(argv[1]) == "--only";
    if (argc != 1 && !one_kind) {
        std::fprintf(stderr, "usage: com_call_bench.exe [--only by-name|by-dispid|direct COUNT]\n");
        return 2;
    }
    if (!register_fake_server()) {
        std::fprintf(stderr, "cannot register fake_automation.dll\n");
        return 2;
    }
    const fs::path temp = program_folder() / "scratch-com-bench";
    nativegate::automation::AutomationClient client(platform::com::system_runtime(), temp);
    client.set_read_only(false);
    const Object fake = client.create_with_wrappers("FakeAutomation.Server");
    IDispatch* dispatch = platform::com::win32::dispatch_of(*fake.com_object());
    const std::string text = "101, 200";
    std::error_code ignored;
    if (one_kind) {
        const bool known = only(argv[2], std::atoi(argv[3]), fake, dispatch, text);
        fs::remove_all(temp, ignored);
        if (!known) std::fprintf(stderr, "unknown kind of call: %s\n", argv[2]);
        return known ? 0 : 2;
    }

    for (int i = 0; i < kWarmUp; ++i) {
        fake.call("Echo", {text});
        fake.invoke(kEchoDispid, platform::com::kInvokeMethod, {text});
        direct_echo(dispatch);
    }
    std::vector<unsigned long long> by_name, by_dispid, direct;
    by_name.reserve(kCalls);
    by_dispid.reserve(kCalls);
    direct.reserve(kCalls);
    for (int i = 0; i < kCalls; ++i) {
        unsigned long long start = __rdtsc();
        fake.call("Echo", {text});
        by_name.push_back(__rdtsc() - start);
        start = __rdtsc();
        fake.invoke(kEchoDispid, platform::com::kInvokeMethod, {text});
        by_dispid.push_back(__rdtsc() - start);
        start = __rdtsc();
        direct_echo(dispatch);
        direct.push_back(__rdtsc() - start);
    }
    const double scale = ticks_per_nanosecond();
    const double by_name_ns = median(by_name) / scale;
    const double direct_ns = median(direct) / scale;
    std::printf("calls: %d of each, alternating\n", kCalls);
    std::printf("by name through the wrapper cache, median: %.0f ns\n", by_name_ns);
    std::printf("the client's own Invoke with a known DISPID, median: %.0f ns\n",
                median(by_dispid) / scale);
    std::printf("direct Invoke with a known DISPID, median: %.0f ns\n", direct_ns);
    std::printf("ratio: %.2f\n", by_name_ns / direct_ns);
    fs::remove_all(temp, ignored);
    return 0;
}
