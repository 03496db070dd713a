// What the COM-driven back-ends (JAWS, SAPI 5, Window-Eyes) share: the
// COM object loader's `load_com` entry as each of them binds it, and the
// creation of their COM object, where the errors that mean "this reader or
// engine cannot be reached" become OutputError.
#pragma once

#include <string>
#include <vector>

#include "errors/error_kinds.hpp"
#include "nativegate/com.hpp"
#include "vox_relay/outputs/base.hpp"
#include "vox_relay/outputs/registry.hpp"

namespace vox_relay::outputs {

// The `load_com` entry as the component of `Backend` binds it, once: its
// package, the back-end registry, is made first (on Windows that puts the
// COM cache repair into the entry), then the entry's function is copied.
template <typename Backend>
const nativegate::com::LoadCom& component_load_com() {
    static const nativegate::com::LoadCom bound = [] {
        registry();
        return nativegate::com::com_module().load_com;
    }();
    return bound;
}

// Runs `create`; the COM error and the type error (no such object, no
// readable type information) become OutputError without a message. Every other error passes
// unchanged.
template <typename Create>
auto reachable_or_output_error(Create create) {
    try {
        return create();
    } catch (const errors::ComError&) {
        throw OutputError();
    } catch (const errors::TypeError&) {
        throw OutputError();
    }
}

}  // namespace vox_relay::outputs
