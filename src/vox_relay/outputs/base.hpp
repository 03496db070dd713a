// The base of every speech back-end and of Auto.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "errors/error_kinds.hpp"
#include "nativegate/native_library.hpp"

namespace vox_relay::outputs {

// Raised by outputs if they fail to initialize or output.
class OutputError : public errors::Error {
  public:
    OutputError() : errors::Error("") {}
    const char* kind() const noexcept override { return "OutputError"; }
};

// Per-class settings. Each back-end class declares one static instance and
// returns it from Output::settings(), so the most derived declaration wins.
struct Settings {
    std::string name = "Unnamed Output";
    std::optional<std::string> lib32;
    std::optional<std::string> lib64;
    // Export name -> argument types, attached in this order at construction.
    std::vector<std::pair<std::string, std::vector<nativegate::ArgType>>> argtypes;
    bool cdll = false;
    int priority = 100;
    bool system_output = false;
};

// Named options that an operation forwards unchanged or ignores.
using OptionValue = std::variant<bool, int, std::string>;
using Options = std::map<std::string, OptionValue>;

class Output {
  public:
    virtual ~Output() = default;
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    virtual const Settings& settings() const;

    // Speaks, then brailles, handing `options` to both (see
    // speak_with_options). A class that defines neither of its own gets a
    // RuntimeError after both have run.
    virtual void output(const std::string& text, const Options& options = {});
    // The system_output setting; Auto answers nothing when no back-end is active.
    virtual std::optional<bool> is_system_output();
    // Returns nothing when the back-end handled the text; the base does
    // nothing and reports false.
    virtual std::optional<bool> speak(const std::string& text, bool interrupt = false);
    virtual std::optional<bool> braille(const std::string& text, const Options& options = {});

    // Supplied by the back-ends; the base has neither and raises
    // AttributeLookupError.
    virtual bool is_active();
    virtual void silence();

    bool is_32bit() const noexcept { return is_32bit_; }
    const std::shared_ptr<nativegate::NativeLibrary>& lib() const noexcept { return lib_; }

  protected:
    // The base construction: records the word size, loads the client library
    // chosen by `settings` and attaches its argument types. Library-load
    // errors pass through unchanged.
    explicit Output(const Settings& settings);
    // The same construction as a process whose architecture text (the width
    // of a pointer, "32bit" or "64bit") is `architecture` makes it; the one
    // above passes the running process's own.
    Output(const Settings& settings, std::string_view architecture);
    // For outputs that load nothing through the base (Auto, the Linux back-ends).
    struct LoadsNothing {};
    explicit Output(LoadsNothing) {}

    // Calls the export `export_name` of the loaded client library. With no
    // library loaded (a back-end that names only a 32-bit library, in a 64-bit
    // process) the export cannot be found: AttributeLookupError, as for an
    // export the library lacks.
    int call_lib(const std::string& export_name, const std::vector<nativegate::Arg>& args = {});

    // Short text that identifies the object in messages.
    std::string representation() const;

  private:
    bool is_32bit_ = false;
    std::shared_ptr<nativegate::NativeLibrary> lib_;
    int base_operations_run_ = 0;
};

// Calls `output`'s speak with `text` and what `options` give it: the option
// "interrupt", taken for its truth (a truth value as it is, a number when it
// is not 0, a text when it is not empty), as its interrupt argument; without
// it, speak's default applies. speak takes no other option and ignores the
// rest.
std::optional<bool> speak_with_options(Output& output, const std::string& text,
                                       const Options& options);

}  // namespace vox_relay::outputs
