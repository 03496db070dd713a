// Supports The ZDSR screen reader. Each instance initialises the reader's
// speech interface itself, on its first use.
#pragma once

#include "vox_relay/outputs/base.hpp"

namespace vox_relay::outputs {

class ZDSR : public Output {
  public:
    ZDSR();
    static const Settings& class_settings();
    const Settings& settings() const override { return class_settings(); }

    // Initialises the speech interface (InitTTS with 0 and ""). Failures
    // reach the caller and leave the instance not loaded.
    void load();
    // Whether a load of this instance has completed.
    bool is_loaded() const noexcept { return is_loaded_; }

    // Loads first when needed; true for every speak state but 2. Every
    // failure answers false.
    bool is_active() override;
    // Loads first when needed. The interrupt flag goes to the reader with the
    // text; nothing is silenced first.
    std::optional<bool> speak(const std::string& text, bool interrupt = false) override;
    void silence() override;

  protected:
    // For a class derived from ZDSR that declares settings of its own.
    explicit ZDSR(const Settings& settings) : Output(settings) {}

  private:
    void load_if_needed();

    bool is_loaded_ = false;
};

}  // namespace vox_relay::outputs
