/*
 * Parses a PE image's headers and COFF symbol table into function starts sorted by address, so
 * function_at can map an image-relative address to the nearest function at or below it; any failed
 * read or missing table leaves the list empty.
 */
#include "errors/pe_symbols.hpp"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace errors {
namespace {

// Assembles `count` bytes with the first byte least significant: bytes {0x34, 0x12} with count 2
// give 0x1234.
std::uint32_t little_endian(const unsigned char* bytes, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}

bool read_at(std::istream& in, std::uint64_t offset, void* into, std::size_t size) {
    // Clearing the flags first keeps an earlier read that hit the end from failing this seek too;
    // a short read returns false.
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    return static_cast<bool>(in.read(static_cast<char*>(into), static_cast<std::streamsize>(size)));
}

struct Section {
    std::uint32_t rva;
    std::uint32_t size;
};

// The layout of the PE/COFF format.
constexpr std::size_t kCoffHeaderSize = 20;
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::size_t kSymbolSize = 18;
constexpr std::uint16_t kFunctionType = 0x20;  // derived type "function"
constexpr std::uint8_t kExternalClass = 2;
constexpr std::uint8_t kStaticClass = 3;

}  // namespace

PeSymbols::PeSymbols(std::istream& image) {
    unsigned char dos[0x40];
    if (!read_at(image, 0, dos, sizeof dos) || dos[0] != 'M' || dos[1] != 'Z') return;
    const std::uint32_t pe = little_endian(dos + 0x3C, 4);
    unsigned char coff[4 + kCoffHeaderSize];
    if (!read_at(image, pe, coff, sizeof coff) || std::memcmp(coff, "PE\0\0", 4) != 0) return;
    const std::uint32_t section_count = little_endian(coff + 4 + 2, 2);
    const std::uint32_t symbol_table = little_endian(coff + 4 + 8, 4);
    const std::uint32_t symbol_count = little_endian(coff + 4 + 12, 4);
    const std::uint32_t optional_header_size = little_endian(coff + 4 + 16, 2);
    if (symbol_table == 0 || symbol_count == 0) return;

    std::vector<Section> sections(section_count);
    std::vector<unsigned char> headers(section_count * kSectionHeaderSize);
    if (!read_at(image, std::uint64_t(pe) + 4 + kCoffHeaderSize + optional_header_size,
                 headers.data(), headers.size()))
        return;
    for (std::size_t i = 0; i < section_count; ++i) {
        const unsigned char* header = headers.data() + i * kSectionHeaderSize;
        sections[i] = {little_endian(header + 12, 4), little_endian(header + 8, 4)};
    }

    std::vector<unsigned char> symbols(std::size_t(symbol_count) * kSymbolSize);
    if (!read_at(image, symbol_table, symbols.data(), symbols.size())) return;
    // The string table follows the symbols: its size (itself included), then
    // the names longer than eight bytes.
    unsigned char size_field[4];
    const std::uint64_t strings_at = symbol_table + symbols.size();
    std::string strings;
    if (read_at(image, strings_at, size_field, 4)) {
        const std::uint32_t size = little_endian(size_field, 4);
        if (size > 4) {
            strings.resize(size);
            // The whole table is read, size field included, so a symbol's string offset, which
            // counts from the table's start, indexes `strings` directly; a failed read leaves no
            // long names.
            if (!read_at(image, strings_at, strings.data(), size)) strings.clear();
        }
    }

    for (std::size_t i = 0; i < symbol_count; ++i) {
        const unsigned char* symbol = symbols.data() + i * kSymbolSize;
        const std::uint32_t value = little_endian(symbol + 8, 4);
        const auto section = static_cast<std::int16_t>(little_endian(symbol + 12, 2));
        const std::uint16_t type = static_cast<std::uint16_t>(little_endian(symbol + 14, 2));
        const std::uint8_t storage = symbol[16];
        const std::uint8_t aux_count = symbol[17];
        // Auxiliary records follow their symbol and are skipped here; `symbol` still points at the
        // main record.
        i += aux_count;
        // Keeps only symbols whose derived-type bits mark a function, that lie in a real 1-based
        // section (zero and negatives are not), and that are external or static.
        if ((type & 0x30) != kFunctionType || section < 1 ||
            section > std::int16_t(section_count) ||
            (storage != kExternalClass && storage != kStaticClass))
            continue;
        std::string name;
        // Four zero bytes mean the name sits in the string table at the offset in the next four
        // bytes; otherwise the eight bytes hold the name, null-padded only when shorter.
        if (little_endian(symbol, 4) == 0) {
            const std::uint32_t offset = little_endian(symbol + 4, 4);
            if (offset >= strings.size()) continue;
            name = strings.c_str() + offset;
        } else {
            const char* short_name = reinterpret_cast<const char*>(symbol);
            name.assign(short_name, std::find(short_name, short_name + 8, '\0'));
        }
        const Section& holder = sections[section - 1];
        // A section at 0x1000 of size 0x2000 and a value of 0x40 give a function starting at
        // 0x1040 whose lookups end at 0x3000.
        functions_.push_back({holder.rva + value, holder.rva + holder.size, std::move(name)});
    }
    std::sort(functions_.begin(), functions_.end(),
              [](const Function& a, const Function& b) { return a.rva < b.rva; });
}

std::optional<std::string> PeSymbols::function_at(std::uint32_t rva) const {
    // upper_bound finds the first function starting after rva, so the one before it is the last
    // starting at or below it: with starts 0x1040 and 0x1100, rva 0x10F0 gives the 0x1040 entry
    // and rva 0x1000 gives nothing.
    auto after = std::upper_bound(functions_.begin(), functions_.end(), rva,
                                  [](std::uint32_t r, const Function& f) { return r < f.rva; });
    if (after == functions_.begin()) return std::nullopt;
    const Function& function = *std::prev(after);
    // Only the section end bounds a function, so an address past a function's code but inside its
    // section still gets that function's name.
    if (rva >= function.section_end) return std::nullopt;
    return function.name;
}

}  // namespace errors
