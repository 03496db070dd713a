#include "nativegate/com.hpp"
#include "vox_relay/outputs/com_cache_repair.hpp"
#include "vox_relay/outputs/registry.hpp"

namespace vox_relay::outputs {

// Every COM object the Windows back-ends create goes through the cache repair.
void prepare_registration() { install_com_cache_repair(nativegate::com::com_module()); }

}  // namespace vox_relay::outputs
