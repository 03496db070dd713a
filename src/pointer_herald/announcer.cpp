#include "pointer_herald/announcer.hpp"

#include <chrono>
#include <iostream>

#include "errors/error_kinds.hpp"
#include "hostkit/paths.hpp"
#include "platform/broken_pipe.hpp"
#include "platform/dll_directory.hpp"
#include "platform/interrupt.hpp"
#include "platform/pointer_reader.hpp"
#include "pointer_herald/position_tracker.hpp"
#include "vox_relay/outputs/auto.hpp"

namespace pointer_herald {
namespace {

constexpr std::chrono::milliseconds kPollInterval{50};

}  // namespace

int run_polling_loop(vox_relay::outputs::Output& speech, const PointerSource& read_pointer,
                     const Wait& wait) {
    PositionTracker tracker;
    try {
        for (;;) {
            wait(kPollInterval);
            if (const auto text = tracker.next(read_pointer())) speech.speak(*text, true);
            // A Ctrl+C that arrived while a back-end was asked stops here.
            platform::raise_if_interrupted();
        }
    } catch (const errors::Interrupted&) {
        std::cout << "Terminating." << std::endl;
        return 0;
    }
}

int run_announcer() {
    platform::install_interrupt_handler();
    // A speech server that goes away under a back-end is an error of its
    // request, not the end of the program.
    platform::ignore_broken_pipes();
    // Libraries loaded by plain name, and those the readers' client libraries
    // depend on, are also sought in the program folder.
    platform::set_dll_directory(hostkit::paths::app_path());

    vox_relay::outputs::Auto speech;
    platform::PointerReader mouse;
    // Ctrl+C during start-up is not the orderly stop.
    platform::raise_if_interrupted();

    return run_polling_loop(speech, [&mouse] { return mouse.read(); });
}

}  // namespace pointer_herald
