// The code page 932 encoder against Windows' own converter, over every
// Unicode scalar value: WideCharToMultiByte without best-fit substitutes.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "code_page_932_sweep.hpp"

namespace {

std::string windows_cp932(char32_t c) {
    const wchar_t wide = static_cast<wchar_t>(c);
    char out[8];
    const int length = ::WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, &wide, 1, out, sizeof out,
                                             nullptr, nullptr);
    return std::string(out, length > 0 ? length : 0);
}

TEST(CodePage932, AgreesWithWindowsOverEveryCodePoint) {
    ASSERT_TRUE(::IsValidCodePage(932)) << "this system has no code page 932";
    // Code page 932 holds nothing beyond the BMP. Windows writes one "?" per
    // UTF-16 unit for such a character; the encoder writes one.
    const int mismatches = code_page_932_sweep::mismatches_over_every_code_point(
        [](char32_t c) { return c < 0x10000 ? windows_cp932(c) : std::string("?"); });
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
