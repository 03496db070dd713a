#include "platform/library_word_size.hpp"

#include <cstdint>
#include <fstream>

#include "platform/utf8_path.hpp"

namespace platform {
namespace {

// Little-endian fields of the PE format.
std::optional<std::uint32_t> read_field(std::ifstream& in, std::streamoff offset, int bytes) {
    unsigned char raw[4] = {};
    in.seekg(offset);
    if (!in.read(reinterpret_cast<char*>(raw), bytes)) return std::nullopt;
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | raw[i];
    return value;
}

}  // namespace

std::optional<int> library_word_size(const std::string& path) {
    std::ifstream in(path_from_utf8(path), std::ios::binary);
    if (!in) return std::nullopt;
    // The DOS header's "MZ", and at 0x3C the offset of the "PE\0\0" signature,
    // which the COFF header's Machine field follows.
    const auto mz = read_field(in, 0, 2);
    const auto pe_offset = read_field(in, 0x3C, 4);
    if (!mz || *mz != 0x5A4D || !pe_offset) return std::nullopt;
    const auto signature = read_field(in, *pe_offset, 4);
    const auto machine = read_field(in, std::streamoff(*pe_offset) + 4, 2);
    if (!signature || *signature != 0x00004550 || !machine) return std::nullopt;
    switch (*machine) {
        case 0x014C:  // x86
        case 0x01C4:  // 32-bit ARM (Thumb-2)
            return 32;
        case 0x8664:  // x64
        case 0xAA64:  // ARM64
            return 64;
        default:
            return std::nullopt;
    }
}

}  // namespace platform
