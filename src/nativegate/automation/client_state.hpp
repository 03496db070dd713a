// The client's inner state, shared by the client and the objects it wrapped.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "nativegate/automation/client.hpp"
#include "nativegate/automation/wrapper_module.hpp"

namespace nativegate::automation {

struct AutomationClient::State : std::enable_shared_from_this<AutomationClient::State> {
    platform::com::Runtime* runtime = nullptr;
    std::filesystem::path temporary_folder;
    bool read_only = true;
    ModuleTable modules;

    std::filesystem::path cache_folder() const { return temporary_folder / kCacheFolderName; }
    std::filesystem::path wrapper_folder() const { return cache_folder() / kCacheVersion; }

    // The wrapper of `library`: from the table, else from its file in the
    // cache, else generated. Entered in the table.
    std::shared_ptr<const WrapperModule> load_wrapper(platform::com::TypeLibrary& library);

    // Wraps an object a call returned: through the interface its member
    // declares when `module` has it, else through the object's own type
    // information, else by name through GetIDsOfNames.
    Object wrap(platform::com::ObjectRef object, const std::string& declared_interface,
                const std::shared_ptr<const WrapperModule>& module);
};

struct Object::Binding {
    std::shared_ptr<AutomationClient::State> client;
    platform::com::ObjectRef object;
    std::shared_ptr<const WrapperModule> module;  // null when called by name only
    const InterfaceWrapper* interface_wrapper = nullptr;
    // DISPIDs found through GetIDsOfNames, by lower-case name, for an
    // object without type information.
    mutable std::map<std::string, DispId> late_ids;
    // The name last looked up, as given, and its members: a back-end calls
    // the same member over and over.
    mutable std::string last_name;
    mutable const MemberGroup* last_group = nullptr;

    const MemberGroup* find(std::string_view name) const {
        if (last_group != nullptr && name == last_name) return last_group;
        const MemberGroup* group = interface_wrapper->find(name);
        if (group != nullptr) {
            last_name.assign(name);
            last_group = group;
        }
        return group;
    }
};

}  // namespace nativegate::automation
