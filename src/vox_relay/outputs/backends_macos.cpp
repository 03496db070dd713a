#include "vox_relay/outputs/registry.hpp"

namespace vox_relay::outputs {

// The macOS back-ends, in registration order.
std::vector<OutputClass> registered_backends() { return {}; }

}  // namespace vox_relay::outputs
