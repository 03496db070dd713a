// Speech and braille through the NVDA screen reader's controller client library.
#pragma once

#include "vox_relay/outputs/base.hpp"

namespace vox_relay::outputs {

class NVDA : public Output {
  public:
    NVDA();
    static const Settings& class_settings();
    const Settings& settings() const override { return class_settings(); }

    // True when NVDA reports that it runs; every failure answers false.
    bool is_active() override;
    std::optional<bool> braille(const std::string& text, const Options& options = {}) override;
    std::optional<bool> speak(const std::string& text, bool interrupt = false) override;
    void silence() override;

  protected:
    // For a class derived from NVDA that declares settings of its own.
    explicit NVDA(const Settings& settings) : Output(settings) {}
};

}  // namespace vox_relay::outputs
