// The back-end registry: the back-end classes of the operating system the
// program is built for, in registration order, settled once at first use.
#pragma once

#include <vector>

#include "vox_relay/outputs/output_class.hpp"

namespace vox_relay::outputs {

const std::vector<OutputClass>& registry();

// The back-end classes of this build's operating system, in registration
// order: the list below of the system the build is for.
std::vector<OutputClass> registered_backends();

// Each system's registration, one file per system (registration_<system>.cpp):
// what the system does once before its back-ends are listed, and its
// back-ends in registration order. Windows installs the COM wrapper cache
// repair; Linux and macOS do nothing first. A build compiles its own
// system's file; Linux builds compile the macOS file as well, so that its
// tests can reach the macOS list.
void prepare_windows_registration();
std::vector<OutputClass> windows_backends();
std::vector<OutputClass> linux_backends();
std::vector<OutputClass> macos_backends();

// `classes` sorted by priority, ascending; equal priorities keep their order.
std::vector<OutputClass> sorted_by_priority(std::vector<OutputClass> classes);

}  // namespace vox_relay::outputs
