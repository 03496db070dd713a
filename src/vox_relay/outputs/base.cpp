/*
 * Implements the Output base. Construction loads the client library by word size and attaches its
 * argument types. The default operations either report that nothing was done or throw
 * AttributeLookupError. output finds a class that defines neither speak nor braille by counting
 * runs of the base versions during one call. speak_with_options maps the "interrupt" option onto
 * speak's argument.
 */
#include "vox_relay/outputs/base.hpp"

#include "platform/os_name.hpp"
#include "vox_relay/load_library.hpp"

namespace vox_relay::outputs {
namespace {

bool is_set(const std::optional<std::string>& file_name) {
    return file_name.has_value() && !file_name->empty();
}

const Settings& default_settings() {
    static const Settings settings;
    return settings;
}

// An option's truth: a truth value as it is, a number when it is not 0, a
// text when it is not empty.
bool is_true(const OptionValue& value) {
    if (const bool* flag = std::get_if<bool>(&value)) return *flag;
    if (const int* number = std::get_if<int>(&value)) return *number != 0;
    // Neither bool nor int, so the variant holds its third type, a string.
    return !std::get<std::string>(value).empty();
}

}  // namespace

Output::Output(const Settings& settings) : Output(settings, platform::process_architecture()) {}

Output::Output(const Settings& settings, std::string_view architecture)
    : is_32bit_(architecture == "32bit") {
    // Reads the `settings` argument, since a virtual settings() called during base construction
    // would resolve to the base defaults. lib32 is used only in a 32-bit process. Otherwise lib64
    // is used, so a 32-bit process without lib32 falls back to lib64, and a 64-bit process with
    // only lib32 loads nothing.
    if (is_set(settings.lib32) && is_32bit_) {
        lib_ = load_library(*settings.lib32, settings.cdll);
    } else if (is_set(settings.lib64)) {
        lib_ = load_library(*settings.lib64, settings.cdll);
    }
    if (!lib_) return;
    for (const auto& [export_name, types] : settings.argtypes) {
        try {
            lib_->set_argtypes(export_name, types);
        } catch (const errors::AttributeLookupError&) {
            // Exports the library lacks fail later, when they are called.
        }
    }
}

const Settings& Output::settings() const { return default_settings(); }

void Output::output(const std::string& text, const Options& options) {
    // Reset first so that counts from direct speak or braille calls do not leak in.
    base_operations_run_ = 0;
    speak_with_options(*this, text, options);
    braille(text, options);
    // A class that defines only speak runs the base braille once, a count of 1, so no error. A
    // class that defines neither reaches 2.
    const bool neither_defined = base_operations_run_ == 2;
    // Cleared before the throw so that the next call starts from zero.
    base_operations_run_ = 0;
    if (neither_defined)
        throw errors::RuntimeError("Output " + representation() +
                                   " does not have any method defined to output");
}

std::optional<bool> Output::is_system_output() { return settings().system_output; }

std::optional<bool> Output::speak(const std::string&, bool) {
    ++base_operations_run_;
    return false;
}

std::optional<bool> Output::braille(const std::string&, const Options&) {
    ++base_operations_run_;
    return false;
}

bool Output::is_active() {
    throw errors::AttributeLookupError("'" + settings().name + "' output has no is_active");
}

void Output::silence() {
    throw errors::AttributeLookupError("'" + settings().name + "' output has no silence");
}

int Output::call_lib(const std::string& export_name, const std::vector<nativegate::Arg>& args) {
    if (!lib_)
        throw errors::AttributeLookupError("'" + settings().name +
                                           "' output has no client library loaded, so no '" +
                                           export_name + "'");
    return lib_->call(export_name, args);
}

std::string Output::representation() const { return "<" + settings().name + " output>"; }

std::optional<bool> speak_with_options(Output& output, const std::string& text,
                                       const Options& options) {
    const auto interrupt = options.find("interrupt");
    // Called through an Output reference, so the default interrupt is the base declaration's
    // false, whatever a back-end declares.
    if (interrupt == options.end()) return output.speak(text);
    return output.speak(text, is_true(interrupt->second));
}

}  // namespace vox_relay::outputs
