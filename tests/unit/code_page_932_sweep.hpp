// What the cross-checks of the code page 932 encoder against a system's own
// converter share: every Unicode scalar value, as UTF-8 made here (not by the
// program's own converters), through the encoder, and a report of the
// characters where the encoder and the system part ways.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "unicode/code_page_932.hpp"

namespace code_page_932_sweep {

inline std::string utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

inline std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char b : bytes) out += {digits[b >> 4], digits[b & 0xF]};
    return out;
}

// Encodes every Unicode scalar value c and compares the bytes with
// expected(c), adding a failure for each of the first 20 differences; hands
// each character and its bytes to `also`. Returns the number of differences.
inline int mismatches_over_every_code_point(
    const std::function<std::string(char32_t)>& expected,
    const std::function<void(char32_t, const std::string&)>& also = {}) {
    int mismatches = 0;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const std::string wanted = expected(c);
        const std::string actual = unicode::utf8_to_cp932(utf8(c));
        if (actual != wanted && ++mismatches <= 20)
            ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c) << ": got " << hex(actual)
                          << ", expected " << hex(wanted);
        if (also) also(c, actual);
    }
    return mismatches;
}

}  // namespace code_page_932_sweep
