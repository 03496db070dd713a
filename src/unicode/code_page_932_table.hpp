// The table behind the code page 932 encoder, generated at build time.
#pragma once

#include <cstdint>
#include <span>

namespace unicode {

struct CodePage932Entry {
    char32_t code_point;
    // One byte (below 0x100) or a lead byte and a trail byte (lead << 8 | trail).
    std::uint16_t bytes;
};

// Every character code page 932 encodes, ordered by code point.
std::span<const CodePage932Entry> code_page_932_table();

}  // namespace unicode
