#include "vox_relay/outputs/registry.hpp"

namespace vox_relay::outputs {

// This build is for macOS.
std::vector<OutputClass> registered_backends() { return macos_backends(); }

}  // namespace vox_relay::outputs
