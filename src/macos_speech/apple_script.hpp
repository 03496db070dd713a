// The AppleScript bridge the VoiceOver back-end speaks through: the system's
// osascript, started once per request. A script's source is fixed text of
// this program; every text a request carries travels as an argument of the
// script's run handler, never as part of its source, so whatever it holds
// (quotes, backslashes, line breaks, "do shell script") stays data.
// POSIX builds.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "errors/error_kinds.hpp"

namespace macos_speech {

// A failure that osascript reports for a script it ran, with its message.
class AppleScriptError : public errors::Error {
  public:
    using errors::Error::Error;
    const char* kind() const noexcept override { return "AppleScriptError"; }
};

class ScriptBridge {
  public:
    // Finds osascript on the search path. Throws errors::OSError when it is
    // not there.
    ScriptBridge();

    const std::string& program() const noexcept { return program_; }

    // Runs the script made of `lines` with `arguments` handed to its run
    // handler, and returns what it printed, without the final line break.
    // Throws errors::OSError when osascript cannot be started, and
    // AppleScriptError when it reports a failure.
    std::string run(const std::vector<std::string>& lines,
                    const std::vector<std::string>& arguments) const;

  private:
    std::string program_;
};

// `text` as a script's argument carries it: valid UTF-8, each byte that is
// not part of well-formed UTF-8 as U+FFFD, and a NUL character, which an
// argument cannot carry, left out.
std::string argument_text(const std::string& text);

// A reference to the application of a given name, driven through the bridge.
class Application {
  public:
    // `name` and the commands below are this program's own words: letters,
    // digits and spaces only. Throws errors::TypeError otherwise.
    Application(std::shared_ptr<const ScriptBridge> bridge, std::string name);

    const std::string& name() const noexcept { return name_; }

    // Sends the application's command `command` with the one text argument
    // `text`, handed over as argument_text(text). The command's result is
    // not read.
    void send(const std::string& command, const std::string& text) const;

    // Whether the application runs now; asking does not start it.
    bool is_running() const;

  private:
    std::shared_ptr<const ScriptBridge> bridge_;
    std::string name_;
};

}  // namespace macos_speech
