/*
 * Number formatting and text wrapping for the SAPI 5 back-end; pitch_markup combines nearest_even
 * with decimal_integer.
 */
#include "vox_relay/outputs/sapi5_markup.hpp"

#include <cmath>
#include <cstdio>

#include "errors/error_kinds.hpp"

namespace vox_relay::outputs::sapi5 {

std::string decimal_integer(double value) {
    if (!std::isfinite(value))
        throw errors::TypeError("%d format: a finite number is required, not " +
                                std::string(std::isnan(value) ? "nan" : "inf"));
    // 400 characters hold any finite double printed with %.0f, whose largest values have 309
    // digits.
    char text[400];
    std::snprintf(text, sizeof text, "%.0f", std::trunc(value));
    // A negative value above -1 truncates to -0.0, which prints as "-0".
    return std::string(text) == "-0" ? "0" : text;
}

double nearest_even(double value) {
    const double lower = std::floor(value);
    const double fraction = value - lower;
    if (fraction < 0.5) return lower;
    if (fraction > 0.5) return lower + 1;
    // For example, 2.5 gives 2 and 3.5 gives 4, while -2.5 has lower -3 with an odd fmod and so
    // gives -2.
    return std::fmod(lower, 2.0) == 0 ? lower : lower + 1;
}

std::string pitch_markup(double pitch, const std::string& text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        if (c == '<')
            escaped += "&lt;";
        else
            escaped += c;
    }
    return "<pitch absmiddle=\"" + decimal_integer(nearest_even(pitch)) + "\">" + escaped +
           "</pitch>";
}

}  // namespace vox_relay::outputs::sapi5
