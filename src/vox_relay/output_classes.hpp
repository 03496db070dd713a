// The speech back-ends of the running operating system.
#pragma once

#include <vector>

#include "vox_relay/outputs/output_class.hpp"

namespace vox_relay {

// A new list of the registered back-end classes, sorted by priority
// (ascending, equal priorities in registration order).
std::vector<outputs::OutputClass> get_output_classes();

}  // namespace vox_relay
