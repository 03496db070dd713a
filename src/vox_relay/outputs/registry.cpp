#include "vox_relay/outputs/registry.hpp"

#include <algorithm>

#include "vox_relay/initialise.hpp"
#include "vox_relay/output_classes.hpp"

namespace vox_relay::outputs {

const std::vector<OutputClass>& registry() {
    static const std::vector<OutputClass> classes = [] {
        // The library the registry belongs to starts first.
        initialise();
        prepare_registration();
        return registered_backends();
    }();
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
