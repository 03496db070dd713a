// The text the SAPI 5 back-end hands the engine, and the numbers it writes
// into it and into its debug records: pure text work, the same on every
// system.
#pragma once

#include <string>

namespace vox_relay::outputs::sapi5 {

// `value` as a decimal integer, a fraction cut toward zero ("0", never
// "-0"); errors::TypeError for a value that has no such form (not a number,
// infinite).
std::string decimal_integer(double value);

// The integer nearest to `value`, exactly halfway going to the even one.
double nearest_even(double value);

// The text at that pitch, as the engine's XML reads it:
// `<pitch absmiddle="N">` + the text with each '<' written as "&lt;" +
// `</pitch>`, N the pitch rounded half to even. errors::TypeError for a
// pitch that is not a finite number.
std::string pitch_markup(double pitch, const std::string& text);

}  // namespace vox_relay::outputs::sapi5
