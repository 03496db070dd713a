// Speech and braille through the System Access screen reader's client library.
// Only a 32-bit library exists: a 64-bit process holds none and is never active.
#pragma once

#include "vox_relay/outputs/base.hpp"

namespace vox_relay::outputs {

class SystemAccess : public Output {
  public:
    SystemAccess();
    static const Settings& class_settings();
    const Settings& settings() const override { return class_settings(); }

    std::optional<bool> braille(const std::string& text, const Options& options = {}) override;
    // Speaks only while System Access runs; speech in progress is not cut
    // off, whatever `interrupt` says.
    std::optional<bool> speak(const std::string& text, bool interrupt = false) override;
    // True when System Access reports that it runs; every failure answers false.
    bool is_active() override;

  protected:
    // For a class derived from SystemAccess that declares settings of its own.
    explicit SystemAccess(const Settings& settings) : Output(settings) {}
};

}  // namespace vox_relay::outputs
