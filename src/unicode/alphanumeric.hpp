// Whether a character is a letter or a number, as the Unicode character
// database says: a letter category (Lu, Ll, Lt, Lm, Lo) or a numeric type
// (Decimal, Digit, Numeric). The table is generated at build time from the
// database of the Debian package unicode-data (Unicode 15.0 on Debian 12).
#pragma once

namespace unicode {

bool is_alphanumeric(char32_t c);

}  // namespace unicode
