// The Linux registration: nothing comes first (COM is not loaded there), then
// the back-ends.
#include "vox_relay/outputs/e_speak.hpp"
#include "vox_relay/outputs/registry.hpp"
#include "vox_relay/outputs/speech_dispatcher.hpp"

namespace vox_relay::outputs {

std::vector<OutputClass> linux_backends() {
    return {output_class<SpeechDispatcher>(), output_class<ESpeak>()};
}

}  // namespace vox_relay::outputs
