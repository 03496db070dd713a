/*
 * Tests platform::library_word_size, which reads a file's DOS and PE headers and reports 32 or 64
 * from the COFF Machine field. It returns nothing for an unlisted machine, a truncated file, a
 * file that is not a PE image, or a missing file. Each case is written to one scratch file in the
 * program folder and read back through its path text.
 */
#include "platform/library_word_size.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "test_support.hpp"

namespace {

// The first bytes of a PE image: "MZ", the offset 0x40 of the "PE\0\0"
// signature at 0x3C, the signature, and the COFF header's Machine field.
std::string pe_header(unsigned machine) {
    std::string bytes(0x48, '\0');
    bytes[0] = 'M', bytes[1] = 'Z';
    bytes[0x3C] = 0x40;
    bytes[0x40] = 'P', bytes[0x41] = 'E';
    // Machine is stored little-endian: for x64's 0x8664, byte 0x44 gets 0x64 and byte 0x45 gets
    // 0x86.
    bytes[0x44] = static_cast<char>(machine & 0xFF);
    bytes[0x45] = static_cast<char>(machine >> 8);
    return bytes;
}

TEST(LibraryWordSize, ReadFromTheMachineOfThePeHeader) {
    const struct {
        const char* what;
        std::string bytes;
        std::optional<int> word_size;
    } cases[] = {
        {"x86", pe_header(0x014C), 32},
        {"32-bit ARM", pe_header(0x01C4), 32},
        {"x64", pe_header(0x8664), 64},
        {"ARM64", pe_header(0xAA64), 64},
        {"Itanium", pe_header(0x0200), std::nullopt},
        {"cut off before the machine", pe_header(0x014C).substr(0, 0x45), std::nullopt},
        {"no MZ", "XY" + pe_header(0x014C).substr(2), std::nullopt},
        {"no PE signature", pe_header(0x014C).replace(0x40, 2, "NE"), std::nullopt},
        {"an ELF file",
         std::string("\x7F"
                     "ELF\x02\x01\x01",
                     7) +
             std::string(0x40, '\0'),
         std::nullopt},
        {"plain text", "plain text", std::nullopt},
        {"empty", "", std::nullopt},
    };
    const auto file = test_support::program_folder() / "word_size_probe.dll";
    for (const auto& c : cases) {
        // Truncated for each case, so no bytes from a longer earlier case remain after a shorter
        // one.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
        EXPECT_EQ(
            platform::library_word_size(test_support::in_program_folder({"word_size_probe.dll"})),
            c.word_size)
            << c.what;
    }
    std::filesystem::remove(file);
    EXPECT_EQ(platform::library_word_size(test_support::in_program_folder({"no_such_file.dll"})),
              std::nullopt);
}

}  // namespace
