// Supports the PC Talker screen reader.
#pragma once

#include "vox_relay/outputs/base.hpp"

namespace vox_relay::outputs {

class PCTalker : public Output {
  public:
    PCTalker();
    static const Settings& class_settings();
    const Settings& settings() const override { return class_settings(); }

    // Sends the text in code page 932, one "?" for each character the code
    // page cannot hold; with `interrupt`, silences first.
    std::optional<bool> speak(const std::string& text, bool interrupt = false) override;
    void silence() override;
    // True for every status but 0. Failures reach the caller.
    bool is_active() override;

  protected:
    // For a class derived from PCTalker that declares settings of its own.
    explicit PCTalker(const Settings& settings) : Output(settings) {}
};

}  // namespace vox_relay::outputs
