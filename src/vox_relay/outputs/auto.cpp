/*
 * Builds every given back-end once and, at each call, forwards to the first one that reports
 * itself active. With none active, speak and braille do nothing and every call answers nothing.
 */
#include "vox_relay/outputs/auto.hpp"

#include "vox_relay/output_classes.hpp"

namespace vox_relay::outputs {

Auto::Auto() : Auto(get_output_classes()) {}

Auto::Auto(const std::vector<OutputClass>& classes) : Output(LoadsNothing{}) {
    for (const OutputClass& output_class : classes) {
        try {
            // Appending in the given order keeps the priority order that
            // get_first_available_output searches.
            outputs_.push_back(output_class.construct());
        } catch (const OutputError&) {
            // Its screen reader or engine cannot be reached: leave it out.
        }
    }
}

Output* Auto::get_first_available_output() {
    for (const auto& output : outputs_) {
        if (output->is_active()) return output.get();
    }
    return nullptr;
}

std::optional<bool> Auto::speak(const std::string& text, bool interrupt) {
    // Answers nothing whatever the chosen back-end returned.
    if (Output* chosen = get_first_available_output()) chosen->speak(text, interrupt);
    return std::nullopt;
}

std::optional<bool> Auto::braille(const std::string& text, const Options& options) {
    if (Output* chosen = get_first_available_output()) chosen->braille(text, options);
    return std::nullopt;
}

void Auto::output(const std::string& text, const Options& options) {
    // Only speak is reached, so the base output's braille call and its undefined-method check are
    // skipped.
    if (Output* chosen = get_first_available_output()) speak_with_options(*chosen, text, options);
}

std::optional<bool> Auto::is_system_output() {
    if (Output* chosen = get_first_available_output()) return chosen->is_system_output();
    return std::nullopt;
}

}  // namespace vox_relay::outputs
