/*
 * The Windows back-end list: NVDA is its only class.
 */
#include "vox_relay/outputs/nvda.hpp"
#include "vox_relay/outputs/registry.hpp"

namespace vox_relay::outputs {

std::vector<OutputClass> windows_backends() { return {output_class<NVDA>()}; }

}  // namespace vox_relay::outputs
