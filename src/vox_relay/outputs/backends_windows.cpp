#include "vox_relay/outputs/nvda.hpp"
#include "vox_relay/outputs/registry.hpp"

namespace vox_relay::outputs {

// The Windows back-ends, in registration order.
std::vector<OutputClass> registered_backends() { return {output_class<NVDA>()}; }

}  // namespace vox_relay::outputs
