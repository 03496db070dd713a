// A back-end class as the registry holds it: its settings and a way to
// construct an instance.
#pragma once

#include <functional>
#include <memory>

#include "vox_relay/outputs/base.hpp"

namespace vox_relay::outputs {

struct OutputClass {
    const Settings* settings;
    std::function<std::unique_ptr<Output>()> construct;

    const std::string& name() const { return settings->name; }
    int priority() const { return settings->priority; }
};

// The registry entry of a back-end class T, which offers
// `static const Settings& class_settings()` and a default constructor.
template <typename T>
OutputClass output_class() {
    return {&T::class_settings(), [] { return std::unique_ptr<Output>(std::make_unique<T>()); }};
}

}  // namespace vox_relay::outputs
