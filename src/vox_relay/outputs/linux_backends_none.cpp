#include "vox_relay/outputs/registry.hpp"

namespace vox_relay::outputs {

// Builds for other systems carry no Linux back-end.
std::vector<OutputClass> linux_backends() { return {}; }

}  // namespace vox_relay::outputs
