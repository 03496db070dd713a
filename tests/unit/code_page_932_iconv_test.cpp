// The code page 932 encoder against glibc's own CP932 converter (iconv), an
// implementation independent of the character map the encoder's table is
// generated from, over every Unicode scalar value.
#include <gtest/gtest.h>
#include <iconv.h>

#include <map>
#include <optional>
#include <set>
#include <string>

#include "code_page_932_sweep.hpp"

namespace {

using code_page_932_sweep::hex;

class Iconv {
  public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv() {
        if (ok()) iconv_close(cd_);
    }
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    // The converted bytes, or nothing when iconv refuses the input.
    std::optional<std::string> convert(const std::string& in) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::string input = in;
        char out[64];
        char* in_ptr = input.data();
        char* out_ptr = out;
        std::size_t in_left = input.size(), out_left = sizeof out;
        if (iconv(cd_, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1))
            return std::nullopt;
        return std::string(out, out_ptr);
    }

  private:
    iconv_t cd_;
};

std::string utf32le(char32_t c) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((c >> (8 * i)) & 0xFF);
    return bytes;
}

// Where glibc's converter and Windows' code page 932 part ways.
// glibc also accepts the JIS mappings of these characters, which Windows
// only reaches as best-fit substitutes: code page 932 proper holds none.
const std::set<char32_t> kGlibcBestFits = {0x00A2, 0x00A3, 0x00A5, 0x00AC, 0x2014,
                                           0x2016, 0x203E, 0x2212, 0x301C};
// Windows gives these single bytes, which glibc leaves unmapped.
const std::map<char32_t, std::string> kWindowsSingleBytes = {
    {0x0080, "\x80"}, {0xF8F0, "\xA0"}, {0xF8F1, "\xFD"}, {0xF8F2, "\xFE"}, {0xF8F3, "\xFF"}};
// glibc drops the language tag characters without a word.
bool is_tag_character(char32_t c) { return c >= 0xE0000 && c <= 0xE007F; }

TEST(CodePage932, AgreesWithIconvOverEveryCodePoint) {
    Iconv to_cp932("CP932", "UTF-32LE"), from_cp932("UTF-32LE", "CP932");
    ASSERT_TRUE(to_cp932.ok() && from_cp932.ok()) << "glibc's CP932 converter is missing";
    const auto expected = [&to_cp932](char32_t c) -> std::string {
        if (const auto single = kWindowsSingleBytes.find(c); single != kWindowsSingleBytes.end())
            return single->second;
        if (kGlibcBestFits.count(c) || is_tag_character(c)) return "?";
        return to_cp932.convert(utf32le(c)).value_or("?");
    };
    int encodable = 0;
    // No best fit: whatever is encoded decodes back to the same character.
    const auto decodes_back = [&](char32_t c, const std::string& actual) {
        if (actual == "?" || kWindowsSingleBytes.count(c)) return;
        ++encodable;
        EXPECT_EQ(from_cp932.convert(actual), utf32le(c))
            << "U+" << std::hex << static_cast<unsigned>(c) << " -> " << hex(actual);
    };
    const int mismatches =
        code_page_932_sweep::mismatches_over_every_code_point(expected, decodes_back);
    EXPECT_EQ(mismatches, 0);
    // Code page 932 holds 7,915 characters of JIS X 0208 and its extensions,
    // the half-width katakana, ASCII and 1,880 user-defined ones.
    EXPECT_GT(encodable, 9000);
}

}  // namespace
