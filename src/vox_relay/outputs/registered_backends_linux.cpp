#include "vox_relay/outputs/registry.hpp"

namespace vox_relay::outputs {

// This build is for Linux.
std::vector<OutputClass> registered_backends() { return linux_backends(); }

}  // namespace vox_relay::outputs
