// The code page 932 encoder, with any bytes. Properties: no crash and no
// exception; read as UTF-8 one well-formed sequence or one bad byte at a
// time, the input gives exactly one unit of output per step, each unit a
// single byte of the code page (00-80, A0-DF, FD-FF) or a valid pair (lead
// 81-9F or E0-FC, trail 40-7E or 80-FC); an ASCII character gives its own
// byte, and a bad byte gives "?".
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.hpp"
#include "unicode/code_page_932.hpp"

namespace {

bool is_single(unsigned char b) { return b <= 0x80 || (b >= 0xA0 && b <= 0xDF) || b >= 0xFD; }
bool is_lead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool is_trail(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = fuzz::text_of(data, size);
    const std::string encoded = unicode::utf8_to_cp932(text);
    const auto out = [&](std::size_t k) { return static_cast<unsigned char>(encoded[k]); };
    std::size_t o = 0;
    for (std::size_t i = 0; i < text.size();) {
        fuzz::require(o < encoded.size(), "one unit of output for each character or bad byte");
        const std::size_t length = fuzz::sequence_length_at(text, i);
        std::size_t unit = 1;
        if (is_lead(out(o))) {
            fuzz::require(o + 1 < encoded.size() && is_trail(out(o + 1)),
                          "a lead byte is followed by a trail byte");
            unit = 2;
        } else {
            fuzz::require(is_single(out(o)), "a byte of its own is a single byte of the code page");
        }
        if (length == 0)
            fuzz::require(unit == 1 && out(o) == '?', "a bad byte becomes one \"?\"");
        else if (length == 1)
            fuzz::require(unit == 1 && out(o) == static_cast<unsigned char>(text[i]),
                          "an ASCII character keeps its byte");
        i += length == 0 ? 1 : length;
        o += unit;
    }
    fuzz::require(o == encoded.size(), "nothing more than one unit per character or bad byte");
    return 0;
}
