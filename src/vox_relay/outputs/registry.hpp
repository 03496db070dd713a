// The back-end registry: the back-end classes of the operating system the
// program is built for, in registration order, settled once at first use.
#pragma once

#include <vector>

#include "vox_relay/outputs/output_class.hpp"

namespace vox_relay::outputs {

const std::vector<OutputClass>& registry();

// The back-end classes of this build's operating system, in registration
// order. Each system lists its own in one file, backends_<system>.cpp, and
// the build compiles exactly one of them.
std::vector<OutputClass> registered_backends();

// What this system does once, before its back-ends are listed: on Windows it
// installs the COM wrapper cache repair (registration_windows.cpp); Linux
// and macOS do nothing (registration_posix.cpp).
void prepare_registration();

// `classes` sorted by priority, ascending; equal priorities keep their order.
std::vector<OutputClass> sorted_by_priority(std::vector<OutputClass> classes);

}  // namespace vox_relay::outputs
