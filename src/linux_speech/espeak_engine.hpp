// eSpeak NG (libespeak-ng), loaded at run time, speaking through its own
// audio output.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "errors/error_kinds.hpp"

namespace linux_speech {

inline constexpr const char* kEspeakLibraryFile = "libespeak-ng.so.1";

// How long loading and initialising eSpeak NG may take. Its initialisation
// connects to the sound server (PulseAudio), and one that takes the
// connection and never answers would hold it for ever.
inline constexpr std::chrono::seconds kEspeakStartPatience{5};

// eSpeak NG was not loaded and initialised in the time allowed.
class EspeakNotStarted : public errors::Error {
  public:
    EspeakNotStarted();
    const char* kind() const noexcept override { return "EspeakNotStarted"; }
};

class EspeakEngine {
  public:
    // The engine, loaded and initialised for asynchronous playback at the
    // first successful call and shared after. The load runs on a thread of
    // its own; past kEspeakStartPatience it is left to finish unwatched and
    // this call throws EspeakNotStarted, as does every later call. Throws an
    // errors::Error when the library cannot be loaded or initialised, and
    // errors::Interrupted on Ctrl+C while it waits.
    static std::shared_ptr<EspeakEngine> load();

    // Starts speaking `text` (UTF-8, each byte that is not part of
    // well-formed UTF-8 spoken as U+FFFD) and returns at once. Throws
    // errors::RuntimeError when eSpeak NG refuses the text.
    void synth(const std::string& text);
    // Stops speaking and drops the text not yet spoken.
    void cancel();

    struct Functions;
    // Initialises eSpeak NG through `functions` for asynchronous playback
    // and makes the engine over them. Throws errors::RuntimeError when
    // eSpeak NG cannot be initialised.
    static std::shared_ptr<EspeakEngine> start(std::unique_ptr<Functions> functions);
    // Over functions already initialised, or stand-ins.
    explicit EspeakEngine(std::unique_ptr<Functions> functions);
    ~EspeakEngine();

  private:
    // Has eSpeak NG open its sound output, once, before the first text or
    // cancel reaches it.
    void open_sound_output();

    std::unique_ptr<Functions> functions_;
    bool sound_output_open_ = false;
};

}  // namespace linux_speech
