#include "errors/error_kinds.hpp"
#include "platform/com_runtime.hpp"

namespace platform::com {
namespace {

// Linux and macOS have no COM: nothing can be created.
class AbsentRuntime : public Runtime {
  public:
    void initialise_thread() override {}
    ObjectRef connect_or_create(const std::string& progid) override {
        throw errors::ComError("COM is not available on this system: cannot create " + progid);
    }
};

}  // namespace

Runtime& system_runtime() {
    static AbsentRuntime runtime;
    return runtime;
}

}  // namespace platform::com
