// UTF-8 text to Windows code page 932 (Shift-JIS with Microsoft's extensions),
// the same bytes on every system: the table is built in, never the system's.
#pragma once

#include <string>
#include <string_view>

namespace unicode {

// Each character becomes its one or two bytes in code page 932. A character
// the code page cannot hold becomes one "?" (never a best-fit look-alike),
// whatever its length in UTF-8 or UTF-16, and so does each byte of `text` that
// is not part of well-formed UTF-8. It never fails.
std::string utf8_to_cp932(std::string_view text);

}  // namespace unicode
