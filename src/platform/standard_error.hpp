// Writing text to standard error so that it reads right where it lands.
#pragma once

#include <string_view>

namespace platform {

// Writes the UTF-8 text `text` to standard error and flushes it. A Windows
// console is handed the characters themselves (as UTF-16), whatever its code
// page, so that a screen reader reads a folder such as "Zoë" as it is named; a
// file or a pipe receives the UTF-8 bytes. On Windows both receive valid
// text: a lone surrogate of a path's WTF-8 text and every other byte that is
// not UTF-8 are shown as U+FFFD, and the rest of the text stays whole.
void write_standard_error(std::string_view text);

}  // namespace platform
