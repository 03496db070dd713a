// The cost of one Auto.speak on Windows with all eight back-ends constructed
// and only SAPI 5 active: seven activity tests (the JAWS probe among them, a
// COM call) before SAPI 5, whose speak with interrupt makes two COM calls
// (the purge, then the markup). The fake client libraries lie in the client-
// library folder beside it, the fake COM servers beside it; no reader runs
// and no fake logs. Each call is timed with the performance counter; the
// median over 1,000 calls is printed, with each back-end's share.
//
// Usage: auto_speak_bench.exe  (under Wine, with an X display)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "vox_relay/outputs/auto.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kCalls = 1000;
constexpr int kWarmUp = 100;

fs::path program_folder() {
    wchar_t path[MAX_PATH];
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    return fs::path(path).parent_path();
}

bool register_server(const wchar_t* name) {
    HMODULE dll = ::LoadLibraryW((program_folder() / name).c_str());
    if (dll == nullptr) return false;
    using Register = HRESULT(STDAPICALLTYPE*)();
    auto registered = reinterpret_cast<Register>(
        reinterpret_cast<void*>(::GetProcAddress(dll, "DllRegisterServer")));
    return registered != nullptr && SUCCEEDED(registered());
}

// The median time of `call`, in microseconds, over kCalls calls.
double median_microseconds(const std::function<void()>& call) {
    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    for (int i = 0; i < kWarmUp; ++i) call();
    std::vector<long long> ticks;
    ticks.reserve(kCalls);
    for (int i = 0; i < kCalls; ++i) {
        LARGE_INTEGER start, end;
        ::QueryPerformanceCounter(&start);
        call();
        ::QueryPerformanceCounter(&end);
        ticks.push_back(end.QuadPart - start.QuadPart);
    }
    std::sort(ticks.begin(), ticks.end());
    return 1e6 * static_cast<double>(ticks[ticks.size() / 2]) /
           static_cast<double>(frequency.QuadPart);
}

}  // namespace

int main() {
    for (const wchar_t* server : {L"fake_sapi.dll", L"fake_jaws.dll", L"fake_window_eyes.dll"}) {
        if (!register_server(server)) {
            std::fprintf(stderr, "cannot register %ls\n", server);
            return 2;
        }
    }
    // No reader runs: NVDA's 1 and ZDSR's 2 mean "not running", JAWS's API
    // answers its probe with false, and no reader's window exists.
    for (const char* unset : {"FAKE_NVDA_LOG", "FAKE_PCTK_LOG", "FAKE_ZDSR_LOG", "FAKE_SAPI_LOG",
                              "FAKE_JAWS_LOG", "FAKE_WE_LOG"})
        ::SetEnvironmentVariableA(unset, nullptr);
    ::SetEnvironmentVariableA("FAKE_NVDA_RUNNING", "1");
    ::SetEnvironmentVariableA("FAKE_PCTK_STATUS", "0");
    ::SetEnvironmentVariableA("FAKE_ZDSR_STATE", "2");
    ::SetEnvironmentVariableA("FAKE_JAWS_ANSWER", "false");

    vox_relay::outputs::Auto speech;
    if (speech.outputs().size() != 8 || speech.get_first_available_output() == nullptr ||
        speech.get_first_available_output()->settings().name != "sapi5") {
        std::fprintf(stderr, "expected eight back-ends with only SAPI 5 active\n");
        return 2;
    }
    const std::string text = "101, 200";
    std::printf("calls: %d (after %d to warm up)\n", kCalls, kWarmUp);
    std::printf("Auto.speak with interrupt, median: %.1f us\n",
                median_microseconds([&] { speech.speak(text, true); }));
    for (const auto& output : speech.outputs()) {
        auto* backend = output.get();
        std::printf("  %s is_active, median: %.1f us\n", backend->settings().name.c_str(),
                    median_microseconds([backend] { backend->is_active(); }));
    }
    auto* sapi = speech.outputs().back().get();
    std::printf("  sapi5 speak with interrupt, median: %.1f us\n",
                median_microseconds([&] { sapi->speak(text, true); }));
    return 0;
}
