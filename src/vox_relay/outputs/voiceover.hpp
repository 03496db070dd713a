// Speech through VoiceOver, the screen reader of macOS, over the AppleScript
// bridge.
#pragma once

#include "macos_speech/apple_script.hpp"
#include "vox_relay/outputs/base.hpp"

namespace vox_relay::outputs {

// Speech output supporting the Apple VoiceOver screen reader.
class VoiceOver : public Output {
  public:
    // Loads the scripting bridge and takes the reference of the application
    // "voiceover". Nothing is caught: without osascript on the search path the
    // bridge's errors::OSError leaves the construction.
    VoiceOver();
    // Options are accepted and ignored.
    explicit VoiceOver(const Options& ignored);

    static const Settings& class_settings();
    const Settings& settings() const override { return class_settings(); }

    // One "output" command carrying `text`; `interrupt` changes nothing.
    std::optional<bool> speak(const std::string& text, bool interrupt = false) override;
    // One "output" command carrying the empty text.
    void silence() override;
    // Whether VoiceOver runs, asked anew at each call; a failing bridge call
    // is an error, never false.
    bool is_active() override;

  private:
    macos_speech::Application app_;
};

}  // namespace vox_relay::outputs
