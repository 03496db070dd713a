/*
 * Runs the path component's initialisation once, through a function-local static that is tried
 * again if its initialiser throws.
 */
#include "vox_relay/initialise.hpp"

#include "hostkit/paths.hpp"

namespace vox_relay {

void initialise() {
    static const bool initialised = [] {
        hostkit::paths::initialise();
        return true;
    }();
    static_cast<void>(initialised);
}

}  // namespace vox_relay
