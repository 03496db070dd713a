#include "vox_relay/outputs/registry.hpp"

namespace vox_relay::outputs {

// This build is for Windows.
std::vector<OutputClass> registered_backends() { return windows_backends(); }

}  // namespace vox_relay::outputs
