// Scriptable back-ends for the automatic output's tests.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "vox_relay/outputs/base.hpp"
#include "vox_relay/outputs/output_class.hpp"

namespace test_support {

// What every scripted back-end did, in order, as "<name>.<operation>[ <text>]",
// speak's interrupt as " (interrupt)", braille's options, when it gets any,
// as " [name=value ...]".
inline std::vector<std::string>& journal() {
    // A function-local static shared by every scripted back-end for the life of the process;
    // nothing here clears it.
    static std::vector<std::string> entries;
    return entries;
}

// Renders options as a suffix for journal entries, in the container's iteration order. For
// example, x=true and n=3 give " [x=true n=3]", and no options give "". Each value is a bool, an
// int or a quoted string.
inline std::string options_text(const vox_relay::outputs::Options& options) {
    if (options.empty()) return "";
    std::string text;
    for (const auto& [name, value] : options) {
        text += (text.empty() ? " [" : " ") + name + "=";
        if (const bool* flag = std::get_if<bool>(&value)) {
            text += *flag ? "true" : "false";
        } else if (const int* number = std::get_if<int>(&value)) {
            text += std::to_string(*number);
        } else {
            text += "\"" + std::get<std::string>(value) + "\"";
        }
    }
    return text + "]";
}

// construct runs inside the back-end's constructor and active answers is_active, so a test can
// make either throw or return what it needs.
struct Script {
    vox_relay::outputs::Settings settings;
    std::function<void()> construct = [] {};
    std::function<bool()> active = [] { return true; };
    // Runs after speak or braille is journalled: a test makes it throw.
    std::function<void()> deliver = [] {};
};

// Journals each call under the script's name, then hands the rest of the work to the script. speak
// and braille return no answer.
class ScriptedOutput : public vox_relay::outputs::Output {
  public:
    explicit ScriptedOutput(const Script& script) : Output(LoadsNothing{}), script_(script) {
        script_.construct();
    }
    const vox_relay::outputs::Settings& settings() const override { return script_.settings; }
    bool is_active() override {
        journal().push_back(script_.settings.name + ".is_active");
        return script_.active();
    }
    std::optional<bool> speak(const std::string& text, bool interrupt) override {
        journal().push_back(script_.settings.name + ".speak " + text +
                            (interrupt ? " (interrupt)" : ""));
        script_.deliver();
        return std::nullopt;
    }
    std::optional<bool> braille(const std::string& text,
                                const vox_relay::outputs::Options& options) override {
        journal().push_back(script_.settings.name + ".braille " + text + options_text(options));
        script_.deliver();
        return std::nullopt;
    }
    void silence() override { journal().push_back(script_.settings.name + ".silence"); }

  private:
    // Only a reference is kept: the Script must outlive every output made from it.
    const Script& script_;
};

// A registry entry for a script; the script must outlive the entry.
inline vox_relay::outputs::OutputClass scripted_class(const Script& script) {
    // The entry points at the script's own settings, and its factory builds a new ScriptedOutput
    // over the same script on each call.
    return {&script.settings, [&script] {
                return std::unique_ptr<vox_relay::outputs::Output>(
                    std::make_unique<ScriptedOutput>(script));
            }};
}

// Priority defaults to 100, and every other setting is left at its default.
inline Script named(const std::string& name, int priority = 100) {
    Script script;
    script.settings.name = name;
    script.settings.priority = priority;
    return script;
}

}  // namespace test_support
