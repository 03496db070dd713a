// UTF-8 <-> UTF-16 conversion and unicode::valid_utf8, with any bytes.
// Properties: no crash and no exception; well-formed UTF-8 round-trips
// through UTF-16 unchanged and passes valid_utf8 unchanged; whatever the
// input, valid_utf8 gives well-formed UTF-8, the UTF-16 text has no lone
// surrogate and comes back as exactly valid_utf8's text; the input read as
// UTF-16 comes back unchanged when it holds no lone surrogate.
// The paths' WTF-8 as well: any UTF-16 comes back whole through WTF-8, whose
// text is well-formed WTF-8 and, without a lone surrogate, the UTF-8 text;
// bytes come back unchanged through UTF-16 exactly when they are well-formed
// WTF-8, and well-formed UTF-8 reads the same as WTF-8 and as UTF-8;
// displayable_utf8 gives well-formed UTF-8 and keeps well-formed UTF-8.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.hpp"
#include "unicode/utf_conversion.hpp"

namespace {

bool has_lone_surrogate(const std::u16string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
                ++i;
            else
                return true;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = fuzz::text_of(data, size);
    const std::u16string wide = unicode::utf8_to_utf16(text);
    const std::string valid = unicode::valid_utf8(text);
    fuzz::require(fuzz::is_well_formed_utf8(valid), "valid_utf8 gives well-formed UTF-8");
    fuzz::require(!has_lone_surrogate(wide), "utf8_to_utf16 gives no lone surrogate");
    fuzz::require(unicode::utf16_to_utf8(wide) == valid,
                  "UTF-8 through UTF-16 comes back as valid_utf8's text");
    if (fuzz::is_well_formed_utf8(text)) {
        fuzz::require(valid == text, "valid_utf8 keeps well-formed UTF-8");
        fuzz::require(unicode::utf16_to_utf8(wide) == text, "well-formed UTF-8 round-trips");
    }

    const std::u16string path_units = unicode::wtf8_to_utf16(text);
    fuzz::require((unicode::utf16_to_wtf8(path_units) == text) == fuzz::is_well_formed_wtf8(text),
                  "WTF-8 round-trips exactly when it is well-formed");
    const std::string shown = unicode::displayable_utf8(text);
    fuzz::require(fuzz::is_well_formed_utf8(shown), "displayable_utf8 gives well-formed UTF-8");
    if (fuzz::is_well_formed_utf8(text)) {
        fuzz::require(path_units == wide, "well-formed UTF-8 reads the same as WTF-8");
        fuzz::require(shown == text, "displayable_utf8 keeps well-formed UTF-8");
    }

    std::u16string units(size / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    const std::string from_units = unicode::utf16_to_utf8(units);
    fuzz::require(fuzz::is_well_formed_utf8(from_units), "utf16_to_utf8 gives well-formed UTF-8");
    if (!has_lone_surrogate(units))
        fuzz::require(unicode::utf8_to_utf16(from_units) == units, "UTF-16 round-trips");
    const std::string path_text = unicode::utf16_to_wtf8(units);
    fuzz::require(unicode::wtf8_to_utf16(path_text) == units, "UTF-16 round-trips through WTF-8");
    fuzz::require(fuzz::is_well_formed_wtf8(path_text), "utf16_to_wtf8 gives well-formed WTF-8");
    if (!has_lone_surrogate(units))
        fuzz::require(path_text == from_units, "WTF-8 is UTF-8 without a lone surrogate");
    return 0;
}
