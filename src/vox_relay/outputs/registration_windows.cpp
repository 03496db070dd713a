// The Windows registration: the COM cache repair first, then the back-ends.
#include "nativegate/com.hpp"
#include "vox_relay/outputs/com_cache_repair.hpp"
#include "vox_relay/outputs/dolphin.hpp"
#include "vox_relay/outputs/jaws.hpp"
#include "vox_relay/outputs/nvda.hpp"
#include "vox_relay/outputs/pc_talker.hpp"
#include "vox_relay/outputs/registry.hpp"
#include "vox_relay/outputs/sapi5.hpp"
#include "vox_relay/outputs/system_access.hpp"
#include "vox_relay/outputs/window_eyes.hpp"
#include "vox_relay/outputs/zdsr.hpp"

namespace vox_relay::outputs {

// Every COM object the Windows back-ends create goes through the cache repair.
void prepare_windows_registration() { install_com_cache_repair(nativegate::com::com_module()); }

std::vector<OutputClass> windows_backends() {
    return {
        output_class<NVDA>(),       output_class<Jaws>(),         output_class<SAPI5>(),
        output_class<WindowEyes>(), output_class<SystemAccess>(), output_class<Dolphin>(),
        output_class<PCTalker>(),   output_class<ZDSR>(),
    };
}

}  // namespace vox_relay::outputs
