// Reads the application manifest back out of the built program.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "unicode/utf_conversion.hpp"

namespace {

// UTF-8 path of the program under test, taken from the first command-line argument; main sets it
// before any test runs.
std::string g_program;

// Maps the executable as a data file and image resource, so none of its code runs, and copies out
// RT_MANIFEST resource 1. An empty string means the file could not be mapped or has no such
// resource.
std::string embedded_manifest(const std::string& program) {
    const std::u16string wide = unicode::utf8_to_utf16(program);
    HMODULE module = ::LoadLibraryExW(reinterpret_cast<const wchar_t*>(wide.c_str()), nullptr,
                                      LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (module == nullptr) return {};
    std::string text;
    if (HRSRC resource = ::FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST)) {
        if (HGLOBAL loaded = ::LoadResource(module, resource)) {
            // The text is copied before FreeLibrary, because the locked pointer points into the
            // module's mapping.
            text.assign(static_cast<const char*>(::LockResource(loaded)),
                        ::SizeofResource(module, resource));
        }
    }
    ::FreeLibrary(module);
    return text;
}

TEST(Manifest, DeclaresCompatibilityExecutionLevelAndNoDpiAwareness) {
    const std::string manifest = embedded_manifest(g_program);
    ASSERT_FALSE(manifest.empty()) << "no RT_MANIFEST resource 1 in " << g_program;
    const char* supported[] = {
        "{e2011457-1546-43c5-a5fe-008deee3d3f0}",  // Vista
        "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // 7
        "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // 8
        "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // 8.1
        "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // 10
    };
    for (const char* id : supported) {
        EXPECT_NE(manifest.find(std::string("<supportedOS Id=\"") + id + "\"/>"), std::string::npos)
            << id;
    }
    EXPECT_NE(manifest.find("<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"),
              std::string::npos);
    EXPECT_EQ(manifest.find("dpiAware"), std::string::npos);
    EXPECT_EQ(manifest.find("dpiAwareness"), std::string::npos);
}

TEST(Manifest, ProgramIsA64BitConsoleExecutable) {
    DWORD kind = 0;
    const std::u16string wide = unicode::utf8_to_utf16(g_program);
    // GetBinaryTypeW classifies the file from its headers without running it; SCS_64BIT_BINARY
    // rules out a 32-bit build.
    ASSERT_TRUE(::GetBinaryTypeW(reinterpret_cast<const wchar_t*>(wide.c_str()), &kind));
    EXPECT_EQ(kind, static_cast<DWORD>(SCS_64BIT_BINARY));
    // The subsystem field of the optional header: 3 is the console.
    HMODULE module = ::LoadLibraryExW(reinterpret_cast<const wchar_t*>(wide.c_str()), nullptr,
                                      LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    // A module mapped as a data file has its handle's low bits set.
    const auto* base = reinterpret_cast<const unsigned char*>(
        reinterpret_cast<std::uintptr_t>(module) & ~std::uintptr_t{3});
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    // e_lfanew is the offset of the NT headers; the 64-bit layout fits because the check above
    // proved the file is 64-bit.
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
    EXPECT_EQ(nt->OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_CUI);
    ::FreeLibrary(module);
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // InitGoogleTest has already removed its own flags from argv, so the program path must remain
    // as the first argument; without it the usage line is printed and the exit code is 2.
    if (argc < 2) {
        std::fprintf(stderr, "usage: manifest_test <pointer_herald.exe>\n");
        return 2;
    }
    g_program = argv[1];
    return RUN_ALL_TESTS();
}
