// The back-end registry: the back-end classes of the running operating
// system, in registration order, settled once at first use.
#pragma once

#include <string>
#include <vector>

#include "vox_relay/outputs/output_class.hpp"

namespace vox_relay::outputs {

const std::vector<OutputClass>& registry();

// The classes registered for the operating system named `os_name`, in
// registration order; empty for a system the library does not serve.
std::vector<OutputClass> registered_for(const std::string& os_name);

// `classes` sorted by priority, ascending; equal priorities keep their order.
std::vector<OutputClass> sorted_by_priority(std::vector<OutputClass> classes);

// The per-system lists, each in its own file.
std::vector<OutputClass> windows_backends();
std::vector<OutputClass> linux_backends();

}  // namespace vox_relay::outputs
