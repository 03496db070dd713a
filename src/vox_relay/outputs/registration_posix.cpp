#include "vox_relay/outputs/registry.hpp"

namespace vox_relay::outputs {

// Linux and macOS back-ends need nothing first: COM is not loaded there.
void prepare_registration() {}

}  // namespace vox_relay::outputs
