// The COM automation client: creates automation objects and calls them by
// member name through wrappers of their type libraries, kept in the COM
// wrapper cache so that no call needs a GetIDsOfNames round trip.
//
// The cache is the folder kCacheFolderName in the user's temporary folder;
// the wrapper files lie in its version-named subfolder kCacheVersion. Each
// wrapper loaded is entered in the client's table of loaded modules under a
// name that begins with wrapper_prefix(); the cache's own package entry,
// cache_package_name(), is no wrapper.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "nativegate/automation/module_table.hpp"
#include "nativegate/automation/value.hpp"
#include "platform/com_runtime.hpp"

namespace nativegate::automation {

inline constexpr const char* kPackageName = "automation";
inline constexpr const char* kCacheFolderName = "nativegate_com_cache";
inline constexpr const char* kCacheVersion = "1";

// "automation.nativegate_com_cache."
std::string wrapper_prefix();
// "automation.nativegate_com_cache"
std::string cache_package_name();

class AutomationClient {
  public:
    // A client over `runtime` whose cache lies in `temporary_folder`.
    AutomationClient(platform::com::Runtime& runtime, std::filesystem::path temporary_folder);
    // The same, in the user's temporary folder.
    explicit AutomationClient(platform::com::Runtime& runtime);
    ~AutomationClient();
    AutomationClient(const AutomationClient&) = delete;
    AutomationClient& operator=(const AutomationClient&) = delete;

    // Connects to the running object registered under `progid`, else creates
    // one, and wraps it through the wrapper of its type library: read from
    // the cache when present, generated (and written, unless the cache is
    // read-only) when missing. Never returns an empty Object. Throws
    // errors::ComError when no object can be had, errors::TypeError when its
    // type information cannot be read, and errors::AttributeLookupError when
    // the cached wrapper is damaged, cannot be read, describes another type
    // library or does not fit this one.
    Object create_with_wrappers(const std::string& progid);

    // True while the cache may not be written. It starts true: the program
    // is a built executable, which makes its cache writable on first use.
    bool read_only() const;
    void set_read_only(bool read_only);
    // Creates the cache folder and its version subfolder when missing. Only
    // while the cache is writable: errors::RuntimeError otherwise, and
    // errors::OSError when the folder cannot be made.
    void prepare_cache_folder();

    // <temporary folder>/kCacheFolderName
    std::filesystem::path cache_folder() const;
    // <cache folder>/kCacheVersion
    std::filesystem::path wrapper_folder() const;
    ModuleTable& loaded_modules();

    struct State;

  private:
    std::shared_ptr<State> state_;
};

// The process-wide client over this system's COM runtime, made at first use.
AutomationClient& automation_client();

}  // namespace nativegate::automation
