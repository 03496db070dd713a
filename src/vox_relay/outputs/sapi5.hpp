// Speech through the Windows speech engine, the Speech API version 5
// automation object "SAPI.SPVoice". Supports the microsoft speech API
// version 5.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "nativegate/com.hpp"
#include "vox_relay/outputs/base.hpp"

namespace vox_relay::outputs {

namespace sapi5 {

// The speak flags of SAPI 5, under their published names.
inline constexpr int SVSFDefault = 0;
inline constexpr int SVSFlagsAsync = 1;
inline constexpr int SVSFPurgeBeforeSpeak = 2;
inline constexpr int SVSFIsFilename = 4;
inline constexpr int SVSFIsXML = 8;
inline constexpr int SVSFIsNotXML = 16;
inline constexpr int SVSFPersistXML = 32;

// The name of the component's logger, which receives its debug records.
inline constexpr const char* kLoggerName = "vox_relay.outputs.sapi5";

}  // namespace sapi5

class SAPI5 : public Output {
  public:
    using Value = nativegate::automation::Value;
    using Object = nativegate::com::Object;
    // Descriptions and their voice tokens, in the engine's order.
    using VoiceMap = std::vector<std::pair<std::string, Object>>;

    // Which controls the back-end offers, and their ranges. Nothing checks
    // or clamps a value against them.
    static constexpr bool has_volume = true;
    static constexpr bool has_rate = true;
    static constexpr bool has_pitch = true;
    static constexpr int min_pitch = -10;
    static constexpr int max_pitch = 10;
    static constexpr int min_rate = -10;
    static constexpr int max_rate = 10;
    static constexpr int min_volume = 0;
    static constexpr int max_volume = 100;

    // Creates the voice object and reads its voices once; OutputError when
    // either fails with a COM or type error. Loads no client library.
    SAPI5();
    static const Settings& class_settings();
    const Settings& settings() const override { return class_settings(); }

    // A new voice map read from the engine.
    VoiceMap available_voices() const;
    // The descriptions of the voice map, in its order.
    std::vector<std::string> list_voices() const;
    // The description of the voice the engine uses now.
    std::string get_voice() const;
    // Selects the voice of that description (exact match): errors::KeyError
    // when the voice map has none.
    void set_voice(const std::string& value);
    double get_pitch() const noexcept { return pitch_; }
    // Stored unchanged; applied at the next speak, rounded half to even.
    // errors::TypeError for a value that is not a finite number.
    void set_pitch(double value);
    Value get_rate() const;
    // errors::TypeError for a value that is not a finite number.
    void set_rate(double value);
    Value get_volume() const;
    void set_volume(double value);

    // Speaks the text inside the pitch markup, asynchronously; with
    // `interrupt`, silences first.
    std::optional<bool> speak(const std::string& text, bool interrupt = false) override;
    // Stops the speech in progress and drops what is queued.
    void silence() override;
    // True while the voice object exists: always, once constructed.
    bool is_active() override;

    const Object& object() const noexcept { return object_; }

  protected:
    // Over another `load_com` than the component's own.
    explicit SAPI5(const nativegate::com::LoadCom& load_com);

  private:
    Object object_;
    VoiceMap voices_;
    double pitch_ = 0;
};

}  // namespace vox_relay::outputs
