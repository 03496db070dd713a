// The SAPI 5 pitch markup, with a pitch and a text taken from any bytes: the
// first byte chooses how the next eight make the pitch (any bit pattern, so
// also infinities, NaNs and the largest numbers; a whole number and a half,
// so exactly halfway; a multiple of a small power of two, so quarters and
// eighths; a whole number scaled up to the top of the range), the rest is
// the text. Properties: no crash and no other exception; a pitch that is
// not a finite number is errors::TypeError; otherwise the markup is
// `<pitch absmiddle="` + a decimal integer + `">` + a body + `</pitch>`,
// the integer is the pitch rounded to nearest, ties to even (its exact
// value, as std::nearbyint gives it under the default rounding mode), the
// body holds no '<', and walking the text through the body each '<' of the
// text stands as "&lt;" and every other byte as it is, nothing more.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "errors/error_kinds.hpp"
#include "fuzz_check.hpp"
#include "vox_relay/outputs/sapi5_markup.hpp"

namespace {

// The next `count` bytes of the input as a little-endian number, zero past
// its end.
std::uint64_t take(const std::uint8_t*& data, std::size_t& size, std::size_t count) {
    std::uint64_t value = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint64_t byte = size > 0 ? *data : 0;
        if (size > 0) ++data, --size;
        value |= byte << (8 * k);
    }
    return value;
}

double pitch_of(const std::uint8_t*& data, std::size_t& size) {
    const auto mode = static_cast<std::uint8_t>(take(data, size, 1));
    const std::uint64_t bits = take(data, size, 8);
    const auto whole = static_cast<double>(static_cast<std::int32_t>(bits));
    const auto shift = static_cast<int>((bits >> 32) & 0x3FF);
    switch (mode % 4) {
        case 0: {
            double pitch;
            std::memcpy(&pitch, &bits, sizeof pitch);
            return pitch;
        }
        case 1:
            return whole + (whole < 0 ? -0.5 : 0.5);
        case 2:
            return std::ldexp(whole, -(shift % 8));
        default:
            return std::ldexp(whole, shift);
    }
}

// The exact decimal digits of a whole number: below 2^53 through an
// integer, above it by doubling the digits of its 53-bit significand.
std::string exact_decimal(double whole) {
    if (whole == 0) return "0";
    if (whole < 0) return "-" + exact_decimal(-whole);
    if (whole < 0x1p53) return std::to_string(static_cast<std::uint64_t>(whole));
    int exponent = 0;
    const double significand = std::frexp(whole, &exponent);  // whole = significand * 2^exponent
    const std::string digits =
        std::to_string(static_cast<std::uint64_t>(std::ldexp(significand, 53)));
    std::string reversed(digits.rbegin(), digits.rend());  // lowest digit first
    for (int k = 0; k < exponent - 53; ++k) {
        int carry = 0;
        for (char& d : reversed) {
            const int twice = (d - '0') * 2 + carry;
            d = static_cast<char>('0' + twice % 10);
            carry = twice / 10;
        }
        if (carry) reversed += static_cast<char>('0' + carry);
    }
    return std::string(reversed.rbegin(), reversed.rend());
}

bool is_decimal_integer(std::string_view digits) {
    if (!digits.empty() && digits.front() == '-') digits.remove_prefix(1);
    if (digits.empty() || (digits.size() > 1 && digits.front() == '0')) return false;
    for (const char c : digits)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const double pitch = pitch_of(data, size);
    const std::string text = fuzz::text_of(data, size);
    if (!std::isfinite(pitch)) {
        bool type_error = false;
        try {
            vox_relay::outputs::sapi5::pitch_markup(pitch, text);
        } catch (const errors::TypeError&) {
            type_error = true;
        }
        fuzz::require(type_error, "a pitch that is not a finite number is a type error");
        return 0;
    }
    const std::string markup = vox_relay::outputs::sapi5::pitch_markup(pitch, text);
    const std::string_view view = markup;

    constexpr std::string_view kOpen = "<pitch absmiddle=\"";
    constexpr std::string_view kClose = "</pitch>";
    fuzz::require(view.starts_with(kOpen), "the markup starts with the pitch element");
    const std::size_t number_end = view.find("\">", kOpen.size());
    fuzz::require(number_end != std::string_view::npos, "the pitch value is closed by '\">'");
    const std::string_view number = view.substr(kOpen.size(), number_end - kOpen.size());
    fuzz::require(is_decimal_integer(number), "the pitch value is a decimal integer");
    fuzz::require(number == exact_decimal(std::nearbyint(pitch)),
                  "the pitch value is the pitch rounded to nearest, ties to even");

    const std::size_t body_start = number_end + 2;
    fuzz::require(view.size() >= body_start + kClose.size() && view.ends_with(kClose),
                  "the markup ends with the pitch element's end");
    const std::string_view body = view.substr(body_start, view.size() - body_start - kClose.size());
    fuzz::require(body.find('<') == std::string_view::npos, "the body holds no '<'");
    std::size_t b = 0;
    for (const char c : text) {
        const std::string_view expected =
            c == '<' ? std::string_view("&lt;") : std::string_view(&c, 1);
        fuzz::require(body.substr(b, expected.size()) == expected,
                      "each '<' of the text is \"&lt;\" in the body, every other byte itself");
        b += expected.size();
    }
    fuzz::require(b == body.size(), "the body holds nothing but the text");
    return 0;
}
