// The back-end registry: the back-end classes of the operating system the
// program is built for, in registration order, settled once at first use.
#pragma once

#include <vector>

#include "vox_relay/outputs/output_class.hpp"

namespace vox_relay::outputs {

const std::vector<OutputClass>& registry();

// The back-end classes of this build's operating system, in registration
// order: the list below of the system the build is for, chosen by the one
// registered_backends_<system>.cpp that the build compiles.
std::vector<OutputClass> registered_backends();

// What this system does once, before its back-ends are listed: on Windows it
// installs the COM wrapper cache repair (registration_windows.cpp); Linux
// and macOS do nothing (registration_posix.cpp).
void prepare_registration();

// Each system's back-ends in registration order, one file per system
// (backends_<system>.cpp). A build compiles its own system's list; Linux
// builds compile the macOS list as well, so that its tests can reach it.
std::vector<OutputClass> windows_backends();
std::vector<OutputClass> linux_backends();
std::vector<OutputClass> macos_backends();

// `classes` sorted by priority, ascending; equal priorities keep their order.
std::vector<OutputClass> sorted_by_priority(std::vector<OutputClass> classes);

}  // namespace vox_relay::outputs
