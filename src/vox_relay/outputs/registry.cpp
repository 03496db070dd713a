#include "vox_relay/outputs/registry.hpp"

#include <algorithm>

#include "vox_relay/initialise.hpp"
#include "vox_relay/output_classes.hpp"

namespace vox_relay::outputs {
namespace {

// What the build's own system does once, before its back-ends are listed.
void prepare_registration() {
#if defined(_WIN32)
    prepare_windows_registration();
#endif
}

}  // namespace

std::vector<OutputClass> registered_backends() {
#if defined(_WIN32)
    return windows_backends();
#elif defined(__APPLE__)
    return macos_backends();
#else
    return linux_backends();
#endif
}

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
