#include "vox_relay/outputs/registry.hpp"

#include <algorithm>

#include "platform/os_name.hpp"
#include "vox_relay/output_classes.hpp"

namespace vox_relay::outputs {

std::vector<OutputClass> registered_for(const std::string& os_name) {
    if (os_name == "Windows") return windows_backends();
    if (os_name == "Linux") return linux_backends();
    return {};
}

const std::vector<OutputClass>& registry() {
    static const std::vector<OutputClass> classes = registered_for(platform::os_name());
    return classes;
}

std::vector<OutputClass> sorted_by_priority(std::vector<OutputClass> classes) {
    std::stable_sort(classes.begin(), classes.end(),
                     [](const auto& a, const auto& b) { return a.priority() < b.priority(); });
    return classes;
}

}  // namespace vox_relay::outputs

namespace vox_relay {

std::vector<outputs::OutputClass> get_output_classes() {
    return outputs::sorted_by_priority(outputs::registry());
}

}  // namespace vox_relay
