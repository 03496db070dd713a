// The macOS registration: nothing comes first (COM is not loaded there), then
// the back-ends.
#include "vox_relay/outputs/registry.hpp"
#include "vox_relay/outputs/voiceover.hpp"

namespace vox_relay::outputs {

std::vector<OutputClass> macos_backends() { return {output_class<VoiceOver>()}; }

}  // namespace vox_relay::outputs
