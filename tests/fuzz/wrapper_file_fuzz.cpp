// The COM wrapper-file parser, with any text: a wrapper file lies in the
// cache folder, where anything may have written it. Properties: a damaged
// text is an errors::AttributeLookupError and nothing else (no crash, no
// other exception); a text that parses is a description that writes and
// reads back as itself.
#include <cstddef>
#include <cstdint>
#include <string>

#include "errors/error_kinds.hpp"
#include "fuzz_check.hpp"
#include "nativegate/automation/wrapper_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using nativegate::automation::parse_wrapper;
    platform::com::LibraryDescription library;
    try {
        library = parse_wrapper(fuzz::text_of(data, size), "fuzz");
    } catch (const errors::AttributeLookupError&) {
        return 0;
    }
    const std::string written = nativegate::automation::wrapper_text(library);
    platform::com::LibraryDescription reread;
    try {
        reread = parse_wrapper(written, "fuzz, written back");
    } catch (const errors::AttributeLookupError&) {
        fuzz::require(false, "a description that parsed writes a text that parses");
    }
    fuzz::require(reread == library, "a description writes and reads back as itself");
    return 0;
}
