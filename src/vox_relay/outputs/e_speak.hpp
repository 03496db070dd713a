// Speech through the eSpeak NG synthesiser, straight to the sound device.
#pragma once

#include <memory>

#include "linux_speech/espeak_engine.hpp"
#include "vox_relay/outputs/base.hpp"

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

  protected:
    // Over the given engine, or none; loads nothing.
    explicit ESpeak(std::shared_ptr<linux_speech::EspeakEngine> engine);

  private:
    linux_speech::EspeakEngine& engine();

    std::shared_ptr<linux_speech::EspeakEngine> ec_;
};

}  // namespace vox_relay::outputs
