// Speech through Dolphin's products and their client library. Only a 32-bit
// library exists: a 64-bit process holds none and is never active.
#pragma once

#include "vox_relay/outputs/base.hpp"

namespace vox_relay::outputs {

class Dolphin : public Output {
  public:
    Dolphin();
    static const Settings& class_settings();
    const Settings& settings() const override { return class_settings(); }

    // With `interrupt`, silences first, before it asks whether Dolphin is
    // active; then speaks only when it is.
    std::optional<bool> speak(const std::string& text, bool interrupt = false) override;
    void silence() override;
    // True for the system values 1, 4 and 8; every failure answers false.
    bool is_active() override;

  protected:
    // For a class derived from Dolphin that declares settings of its own.
    explicit Dolphin(const Settings& settings) : Output(settings) {}
};

}  // namespace vox_relay::outputs
