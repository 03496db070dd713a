// eSpeak NG (libespeak-ng), loaded at run time, speaking through its own
// audio output.
#pragma once

#include <memory>
#include <string>

namespace linux_speech {

inline constexpr const char* kEspeakLibraryFile = "libespeak-ng.so.1";

class EspeakEngine {
  public:
    // The engine, loaded and initialised for asynchronous playback at the
    // first successful call and shared after. Throws an errors::Error when
    // the library cannot be loaded or initialised.
    static std::shared_ptr<EspeakEngine> load();

    // Starts speaking `text` (UTF-8, each byte that is not part of
    // well-formed UTF-8 spoken as U+FFFD) and returns at once. Throws
    // errors::RuntimeError when eSpeak NG refuses the text.
    void synth(const std::string& text);
    // Stops speaking and drops the text not yet spoken.
    void cancel();

    struct Functions;
    // Initialises eSpeak NG through `functions` for asynchronous playback,
    // has it open its sound output (an empty text, spoken to its end) and
    // makes the engine over them. Throws errors::RuntimeError when eSpeak NG
    // cannot be initialised or refuses that text.
    static std::shared_ptr<EspeakEngine> start(std::unique_ptr<Functions> functions);
    // Over functions already initialised, or stand-ins.
    explicit EspeakEngine(std::unique_ptr<Functions> functions);
    ~EspeakEngine();

  private:
    std::unique_ptr<Functions> functions_;
};

}  // namespace linux_speech
