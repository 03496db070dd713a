// What the fuzz targets share: a property that fails stops the run at once,
// saying which, so that libFuzzer keeps the input that broke it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fuzz {

inline void require(bool holds, const char* property) {
    if (holds) return;
    std::fprintf(stderr, "property broken: %s\n", property);
    std::abort();
}

inline std::string text_of(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// The length of the well-formed UTF-8 sequence at `i` (i < text.size()), or 0
// when none starts there; by the Unicode standard's table of well-formed byte
// sequences, each row its lead bytes and the range of the second byte (every
// later byte is 80 to BF).
inline std::size_t sequence_length_at(std::string_view text, std::size_t i) {
    struct Row {
        unsigned char lead_from, lead_to, length, second_from, second_to;
    };
    static constexpr Row kRows[] = {
        {0x00, 0x7F, 1, 0, 0},       {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF},
        {0xE1, 0xEC, 3, 0x80, 0xBF}, {0xED, 0xED, 3, 0x80, 0x9F}, {0xEE, 0xEF, 3, 0x80, 0xBF},
        {0xF0, 0xF0, 4, 0x90, 0xBF}, {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F},
    };
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    for (const Row& row : kRows) {
        if (at(i) < row.lead_from || at(i) > row.lead_to) continue;
        if (i + row.length > text.size()) return 0;
        if (row.length > 1 && (at(i + 1) < row.second_from || at(i + 1) > row.second_to)) return 0;
        for (std::size_t k = 2; k < row.length; ++k)
            if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
        return row.length;
    }
    return 0;
}

inline bool is_well_formed_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = sequence_length_at(text, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

// WTF-8, the form of a path's UTF-16: well-formed UTF-8 and, besides, the
// three bytes ED A0..BF 80..BF of a surrogate code unit standing alone; a
// high one (ED A0..AF) directly followed by a low one (ED B0..BF) is not.
inline bool is_well_formed_wtf8(std::string_view text) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    bool after_high = false;
    for (std::size_t i = 0; i < text.size();) {
        if (at(i) == 0xED && i + 2 < text.size() && at(i + 1) >= 0xA0 && at(i + 1) <= 0xBF &&
            at(i + 2) >= 0x80 && at(i + 2) <= 0xBF) {
            const bool high = at(i + 1) <= 0xAF;
            if (!high && after_high) return false;
            after_high = high;
            i += 3;
            continue;
        }
        const std::size_t length = sequence_length_at(text, i);
        if (length == 0) return false;
        after_high = false;
        i += length;
    }
    return true;
}

}  // namespace fuzz
