#include "vox_relay/outputs/registry.hpp"

namespace vox_relay::outputs {

// The Linux back-ends, in registration order.
std::vector<OutputClass> linux_backends() { return {}; }

}  // namespace vox_relay::outputs
