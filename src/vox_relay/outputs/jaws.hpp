// Speech and braille through the JAWS screen reader's COM automation object.
#pragma once

#include "nativegate/com.hpp"
#include "platform/window_lookup.hpp"
#include "vox_relay/outputs/base.hpp"

namespace vox_relay::outputs {

class Jaws : public Output {
  public:
    // Creates the JAWS API object, "FreedomSci.JawsApi" or else "jfwapi";
    // OutputError when neither can be had.
    Jaws();
    static const Settings& class_settings();
    const Settings& settings() const override { return class_settings(); }

    // Shows the text on the braille display; options are ignored.
    std::optional<bool> braille(const std::string& text, const Options& options = {}) override;
    // Hands the text to JAWS after six spaces; `interrupt` cuts off the
    // speech in progress.
    std::optional<bool> speak(const std::string& text, bool interrupt = false) override;
    // True when an empty SayString answers true, else when JAWS's window
    // exists. Every failure of these tests answers false; without a window
    // lookup on this system the answer is false at once.
    bool is_active() override;

    const nativegate::com::Object& object() const noexcept { return object_; }

  protected:
    // Over another `load_com` and window lookup than the component's own.
    Jaws(const nativegate::com::LoadCom& load_com, platform::WindowLookupSource window_lookup);

  private:
    nativegate::com::Object object_;
    platform::WindowLookupSource window_lookup_;
};

}  // namespace vox_relay::outputs
