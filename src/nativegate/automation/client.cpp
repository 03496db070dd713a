/*
 * Turns type libraries into wrapper modules and binds COM objects to them. A client owns a shared
 * State holding the runtime, cache location, read-only flag and module table; each Object binding
 * made here keeps a reference to that State. load_wrapper resolves a library to a module by table,
 * then cache file, then a freshly generated description. create_with_wrappers insists that the
 * module fits the live interface, while wrap falls back to calling by name when no wrapper can be
 * had.
 */
#include "nativegate/automation/client.hpp"

#include <system_error>

#include "errors/error_kinds.hpp"
#include "nativegate/automation/client_state.hpp"
#include "nativegate/automation/wrapper_file.hpp"
#include "platform/utf8_path.hpp"

namespace nativegate::automation {
namespace {

using platform::com::InterfaceDescription;

// The identity of a type library as a file and module name:
// <GUID without braces>x<LCID>x<major>x<minor>.
std::string wrapper_stem(const platform::com::LibraryIdentity& identity) {
    // Only a GUID with both braces is stripped. For guid "{G}", LCID 0 and version 1.2 the stem is
    // "Gx0x1x2".
    std::string guid = identity.guid;
    if (guid.size() >= 2 && guid.front() == '{' && guid.back() == '}')
        guid = guid.substr(1, guid.size() - 2);
    return guid + "x" + std::to_string(identity.lcid) + "x" + std::to_string(identity.major) + "x" +
           std::to_string(identity.minor);
}

// A wrapper whose entry for the object's interface differs from what the
// type library says now no longer fits it.
void check_fit(const InterfaceDescription& live, const InterfaceWrapper* wrapped,
               const std::string& module_name) {
    if (wrapped == nullptr)
        throw errors::AttributeLookupError("the COM wrapper " + module_name + " has no interface " +
                                           live.name + " " + live.iid);
    const InterfaceDescription& cached = wrapped->description();
    // Equal descriptions end the check; otherwise the code below only chooses the text to report,
    // and the throw happens in every remaining case.
    if (cached == live) return;
    std::string difference = "its members differ";
    if (cached.name != live.name) {
        difference = "it names the interface " + cached.name;
    } else {
        // Finds the first live member with no equal cached member. When every live member is
        // found, for example when the cached list only has extras, the generic text stays.
        for (const auto& member : live.members) {
            bool found = false;
            for (const auto& other : cached.members) found = found || other == member;
            if (!found) {
                difference = "member " + member.name + " does not match";
                break;
            }
        }
    }
    throw errors::AttributeLookupError("the COM wrapper " + module_name + " does not fit " +
                                       live.name + ": " + difference);
}

// Runs `call` and turns a ComError into a TypeError naming `what`; other exceptions pass through
// unchanged.
template <typename Call>
auto type_information(const std::string& what, Call call) {
    try {
        return call();
    } catch (const errors::ComError& error) {
        throw errors::TypeError("cannot read the type information of " + what + ": " +
                                error.what());
    }
}

}  // namespace

std::string wrapper_prefix() { return cache_package_name() + "."; }

std::string cache_package_name() { return std::string(kPackageName) + "." + kCacheFolderName; }

std::shared_ptr<const WrapperModule> AutomationClient::State::load_wrapper(
    platform::com::TypeLibrary& library) {
    // The identity is read first because it names the module in the table.
    const auto identity = type_information("a type library", [&] { return library.identity(); });
    const std::string stem = wrapper_stem(identity);
    const std::string module_name = wrapper_prefix() + stem;
    // A wrapper already loaded in this process is returned without touching the disk.
    if (auto loaded = modules.find(module_name)) return loaded;

    const std::filesystem::path file = wrapper_folder() / (stem + ".wrapper");
    std::error_code error;
    std::shared_ptr<const WrapperModule> module;
    // A failed existence check sets `error` and counts as a missing file, so the wrapper is
    // generated.
    if (std::filesystem::exists(file, error)) {
        auto description = read_wrapper_file(file);
        // The file name alone does not prove the content, so a file recording another identity is
        // refused.
        if (description.identity != identity)
            throw errors::AttributeLookupError("damaged COM wrapper '" + platform::utf8_of(file) +
                                               "': it describes another type library");
        module = std::make_shared<const WrapperModule>(std::move(description));
    } else {
        auto description = type_information("a type library", [&] { return library.describe(); });
        if (!read_only) {
            // A cache that cannot be written costs only the next process
            // the generation: the wrapper serves this one from memory.
            try {
                // A failed create_directories is only recorded in `error`. Only OSError from the
                // write is caught, so other exceptions still propagate.
                std::filesystem::create_directories(wrapper_folder(), error);
                write_wrapper_file(file, description);
            } catch (const errors::OSError&) {
            }
        }
        module = std::make_shared<const WrapperModule>(std::move(description));
    }
    // The cache's package entry is restored if it was removed, before the wrapper is entered under
    // it.
    if (!modules.contains(cache_package_name())) modules.add(cache_package_name());
    modules.add(module_name, module);
    return module;
}

Object AutomationClient::State::wrap(platform::com::ObjectRef object,
                                     const std::string& declared_interface,
                                     const std::shared_ptr<const WrapperModule>& module) {
    // shared_from_this requires State to be owned by a shared_ptr, which the constructor arranges.
    auto binding = std::make_shared<Object::Binding>();
    binding->client = shared_from_this();
    binding->object = std::move(object);
    // The member's declared interface in the caller's module avoids reading the object's type
    // information.
    if (module != nullptr && !declared_interface.empty()) {
        if (const InterfaceWrapper* wrapped = module->find_interface(declared_interface)) {
            binding->module = module;
            binding->interface_wrapper = wrapped;
            return Object(std::move(binding));
        }
    }
    // Otherwise the object's own library is loaded and entered to find its interface. A ComError
    // or TypeError leaves the binding without a wrapper, but an AttributeLookupError from a
    // damaged wrapper file propagates.
    try {
        auto info = binding->object->type_info();
        const std::string iid = info->interface_id();
        auto own_module = load_wrapper(*info->containing_library());
        if (const InterfaceWrapper* wrapped = own_module->find_interface(iid)) {
            binding->module = std::move(own_module);
            binding->interface_wrapper = wrapped;
        }
    } catch (const errors::ComError&) {
        // No type information: the object is called by name.
    } catch (const errors::TypeError&) {
    }
    return Object(std::move(binding));
}

AutomationClient::AutomationClient(platform::com::Runtime& runtime,
                                   std::filesystem::path temporary_folder)
    : state_(std::make_shared<State>()) {
    state_->runtime = &runtime;
    state_->temporary_folder = std::move(temporary_folder);
    // Both package entries exist from the start, before any wrapper is loaded.
    state_->modules.add(kPackageName);
    state_->modules.add(cache_package_name());
}

AutomationClient::AutomationClient(platform::com::Runtime& runtime)
    : AutomationClient(runtime, [] {
          std::error_code error;
          auto folder = std::filesystem::temp_directory_path(error);
          // Without a temporary folder the cache lies under the current directory.
          return error ? std::filesystem::path(".") : folder;
      }()) {}

AutomationClient::~AutomationClient() = default;

Object AutomationClient::create_with_wrappers(const std::string& progid) {
    State& state = *state_;
    state.runtime->initialise_thread();
    platform::com::ObjectRef object = state.runtime->connect_or_create(progid);
    const std::string what = "the COM object " + progid;
    // Unlike wrap, every failure to read type information surfaces as a TypeError naming the
    // progid.
    auto info = type_information(what, [&] { return object->type_info(); });
    auto library = type_information(what, [&] { return info->containing_library(); });
    const InterfaceDescription live = type_information(what, [&] { return info->describe(); });
    auto module = state.load_wrapper(*library);
    // Rebuilt from the module's own identity, this equals the name under which load_wrapper
    // entered it.
    const std::string module_name = wrapper_prefix() + wrapper_stem(module->description().identity);
    const InterfaceWrapper* wrapped = module->find_interface(live.iid);
    // Throws unless the wrapper has this iid with an equal description, so calls never go through
    // an entry that differs from the live type library.
    check_fit(live, wrapped, module_name);

    auto binding = std::make_shared<Object::Binding>();
    binding->client = state_;
    binding->object = std::move(object);
    binding->module = std::move(module);
    binding->interface_wrapper = wrapped;
    return Object(std::move(binding));
}

bool AutomationClient::read_only() const { return state_->read_only; }

void AutomationClient::set_read_only(bool read_only) { state_->read_only = read_only; }

void AutomationClient::prepare_cache_folder() {
    // Refused while read-only, even when the folder already exists.
    if (state_->read_only)
        throw errors::RuntimeError("the COM wrapper cache is read-only: its folder is not made");
    std::error_code error;
    std::filesystem::create_directories(state_->wrapper_folder(), error);
    if (error)
        throw errors::OSError("cannot make the COM wrapper cache folder '" +
                              platform::utf8_of(state_->wrapper_folder()) +
                              "': " + error.message());
}

std::filesystem::path AutomationClient::cache_folder() const { return state_->cache_folder(); }

std::filesystem::path AutomationClient::wrapper_folder() const { return state_->wrapper_folder(); }

ModuleTable& AutomationClient::loaded_modules() { return state_->modules; }

AutomationClient& automation_client() {
    // A function-local static: built on the first call, once even with concurrent callers, and
    // kept until the process ends.
    static AutomationClient client(platform::com::system_runtime());
    return client;
}

}  // namespace nativegate::automation
