// hostkit::paths::safe_filename, with any bytes. Properties: no crash and no
// exception; the name is well-formed UTF-8 holding only letters and numbers
// of the Unicode character database and SAFE_FILE_CHARS, with no space or
// full stop at either end; and it is its own safe name.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.hpp"
#include "hostkit/file_utilities.hpp"
#include "unicode/alphanumeric.hpp"
#include "unicode/utf_conversion.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using hostkit::paths::SAFE_FILE_CHARS;
    using hostkit::paths::safe_filename;
    const std::string name = safe_filename(fuzz::text_of(data, size));
    fuzz::require(fuzz::is_well_formed_utf8(name), "the name is well-formed UTF-8");
    const std::u16string wide = unicode::utf8_to_utf16(name);
    for (std::size_t i = 0; i < wide.size(); ++i) {
        char32_t c = wide[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size()) {
            c = 0x10000 + ((c - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
            ++i;
        }
        const bool allowed =
            (c < 0x80 && SAFE_FILE_CHARS.find(static_cast<char>(c)) != std::string::npos) ||
            unicode::is_alphanumeric(c);
        fuzz::require(allowed, "the name holds only letters, numbers and SAFE_FILE_CHARS");
    }
    if (!name.empty()) {
        for (const char end : {name.front(), name.back()})
            fuzz::require(end != ' ' && end != '.', "no space or full stop at either end");
    }
    fuzz::require(safe_filename(name) == name, "a safe name is its own safe name");
    return 0;
}
