// Speech through the eSpeak NG synthesiser, straight to the sound device.
#pragma once

#include <memory>

#include "vox_relay/outputs/base.hpp"
#include "vox_relay/outputs/espeak_engine.hpp"

namespace vox_relay::outputs {

class ESpeak : public Output {
  public:
    // Loads eSpeak NG. A failure prints one line on standard output and
    // leaves the back-end inactive; the construction always completes.
    ESpeak();
    static const Settings& class_settings();
    const Settings& settings() const override { return class_settings(); }

    bool is_active() override;
    std::optional<bool> speak(const std::string& text, bool interrupt = false) override;
    void silence() override;

  private:
    EspeakEngine& engine();

    std::shared_ptr<EspeakEngine> ec_;
};

}  // namespace vox_relay::outputs
