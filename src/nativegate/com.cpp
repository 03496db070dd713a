#include "nativegate/com.hpp"

#include "errors/error_kinds.hpp"

namespace nativegate::com {
namespace {

bool& loaded_flag() {
    static bool loaded = false;
    return loaded;
}

}  // namespace

ComModule::ComModule(automation::AutomationClient& client)
    : load_com([this](const std::vector<std::string>& progids) { return load_com_now(progids); }),
      client_(client) {}

void ComModule::prepare_wrapper_cache() const {
    // The folder may only be prepared while the cache is writable.
    client_.set_read_only(false);
    client_.prepare_cache_folder();
}

Object ComModule::load_com_now(const std::vector<std::string>& progids) const {
    if (client_.read_only()) prepare_wrapper_cache();
    for (const std::string& progid : progids) {
        try {
            return client_.create_with_wrappers(progid);
        } catch (const errors::ComError&) {
            // This name yields no object: try the next one.
        }
    }
    throw errors::ComError(kNoObjectMessage);
}

ComModule& com_module() {
    static ComModule module = [] {
        loaded_flag() = true;
        return ComModule(automation::automation_client());
    }();
    return module;
}

bool com_module_loaded() { return loaded_flag(); }

}  // namespace nativegate::com
