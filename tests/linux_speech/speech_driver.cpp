// Drives the Linux back-ends from the command line for the process-level
// tests:
//
//   speech_driver [--backend NAME] [--interrupt] [--silence-after MS]
//                 [--then TEXT] [--wait MS] TEXT...
//
// Constructs Auto over every registered back-end (or over the one named),
// prints "chosen: NAME" (or "chosen: none"), speaks each text, optionally
// silences MS milliseconds after the last one and then speaks the --then
// text, and waits before it exits.
#include <chrono>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/broken_pipe.hpp"
#include "vox_relay/output_classes.hpp"
#include "vox_relay/outputs/auto.hpp"

namespace {

using vox_relay::outputs::OutputClass;

void pause_for(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace

int main(int argc, char** argv) {
    // As the announcer does: a server that goes away fails a request.
    platform::ignore_broken_pipes();
    std::string backend;
    bool interrupt = false;
    int silence_after = -1;
    int wait = 0;
    std::string then;
    std::vector<std::string> texts;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--backend" && i + 1 < argc) {
            backend = argv[++i];
        } else if (arg == "--interrupt") {
            interrupt = true;
        } else if (arg == "--silence-after" && i + 1 < argc) {
            silence_after = std::stoi(argv[++i]);
        } else if (arg == "--then" && i + 1 < argc) {
            then = argv[++i];
        } else if (arg == "--wait" && i + 1 < argc) {
            wait = std::stoi(argv[++i]);
        } else {
            texts.push_back(arg);
        }
    }
    std::vector<OutputClass> classes;
    for (const OutputClass& output_class : vox_relay::get_output_classes()) {
        if (backend.empty() || output_class.name() == backend) classes.push_back(output_class);
    }
    try {
        vox_relay::outputs::Auto speech(classes);
        auto* chosen = speech.get_first_available_output();
        std::cout << "chosen: " << (chosen != nullptr ? chosen->settings().name : "none")
                  << std::endl;
        for (const std::string& text : texts) speech.speak(text, interrupt);
        if (chosen != nullptr && silence_after >= 0) {
            pause_for(silence_after);
            chosen->silence();
            if (!then.empty()) speech.speak(then);
        }
        pause_for(wait);
    } catch (const std::exception& error) {
        std::cout << "error: " << error.what() << std::endl;
        return 1;
    }
    return 0;
}
