// Speech through the Window-Eyes screen reader's COM speech object.
#pragma once

#include "nativegate/com.hpp"
#include "platform/window_lookup.hpp"
#include "vox_relay/outputs/base.hpp"

namespace vox_relay::outputs {

class WindowEyes : public Output {
  public:
    // Creates the "gwspeak.speak" object; OutputError when it cannot be had.
    WindowEyes();
    static const Settings& class_settings();
    const Settings& settings() const override { return class_settings(); }

    // With `interrupt`, silences first; a failure there leaves the text unsaid.
    std::optional<bool> speak(const std::string& text, bool interrupt = false) override;
    void silence() override;
    // True exactly while Window-Eyes's external-control window exists; the
    // speech object is not asked. Every failure of the lookup answers false,
    // and so does a system without a window lookup.
    bool is_active() override;

    const nativegate::com::Object& object() const noexcept { return object_; }

  protected:
    // Over another `load_com` and window lookup than the component's own.
    WindowEyes(const nativegate::com::LoadCom& load_com,
               platform::WindowLookupSource window_lookup);

  private:
    nativegate::com::Object object_;
    platform::WindowLookupSource window_lookup_;
};

}  // namespace vox_relay::outputs
