/*
 * Encodes UTF-8 into code page 932 one code point at a time. Each decoded code point is found by
 * binary search in the built-in table, which is sorted by code point, and is written as one byte
 * or as a lead byte and a trail byte. A code point missing from the table becomes one '?', and so
 * does each byte that next_code_point rejects, since it advances by one on failure.
 */
#include "unicode/code_page_932.hpp"

#include <algorithm>

#include "unicode/code_page_932_table.hpp"
#include "unicode/utf8_decoding.hpp"

namespace unicode {
namespace {

constexpr char kUnencodable = '?';

void append_encoded(char32_t code_point, std::string& out) {
    const auto table = code_page_932_table();
    const auto found = std::lower_bound(
        table.begin(), table.end(), code_point,
        [](const CodePage932Entry& entry, char32_t c) { return entry.code_point < c; });
    if (found == table.end() || found->code_point != code_point) {
        out += kUnencodable;
    } else if (found->bytes < 0x100) {
        out += static_cast<char>(found->bytes);
    } else {
        out += static_cast<char>(found->bytes >> 8);
        out += static_cast<char>(found->bytes & 0xFF);
    }
}

}  // namespace

std::string utf8_to_cp932(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (const auto code_point = next_code_point(text, i))
            append_encoded(*code_point, out);
        else
            out += kUnencodable;
    }
    return out;
}

}  // namespace unicode
