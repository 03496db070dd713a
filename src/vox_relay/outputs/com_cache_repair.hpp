// The COM wrapper cache repair: the registry's own `_load_com`, put into the
// COM object loader's replaceable `load_com` entry before any back-end is
// loaded, so that every COM object a back-end creates goes through it. When
// creating fails with an attribute-lookup error (a damaged wrapper cache), it
// drops the client's loaded wrapper modules, deletes the client's cache
// folder (in the user's temporary folder, as the client found it) and tries
// once more.
#pragma once

#include <string>
#include <vector>

#include "nativegate/com.hpp"

namespace vox_relay::outputs {

struct ComCacheRepair {
    // The COM object loader.
    nativegate::com::ComModule* com = nullptr;
    // The function its `load_com` entry held before the repair went in.
    nativegate::com::LoadCom load_com;

    // `_load_com`. Throws errors::OSError when the cache folder is missing or
    // cannot be deleted (after the wrappers left the table), without a second
    // try. Every other failure, and every failure of the second try, passes
    // unchanged.
    nativegate::com::Object operator()(const std::vector<std::string>& progids) const;
};

// Takes `com`'s current `load_com` entry and replaces it with the repair.
void install_com_cache_repair(nativegate::com::ComModule& com);

}  // namespace vox_relay::outputs
