// The COM object loader: a COM automation object from an ordered list of
// ProgIDs, the first that yields one winning, and the preparation of the
// COM wrapper cache.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "nativegate/automation/client.hpp"

namespace nativegate::com {

using automation::Object;

// What the replaceable `load_com` entry holds: ProgIDs in, the wrapped
// object of the first that can be created out.
using LoadCom = std::function<Object(const std::vector<std::string>& progids)>;

inline constexpr const char* kNoObjectMessage = "Unable to load any of the provided com objects.";

class ComModule {
  public:
    // Binds the client's wrapper-cache operations; creates no COM object.
    explicit ComModule(automation::AutomationClient& client);
    ComModule(const ComModule&) = delete;
    ComModule& operator=(const ComModule&) = delete;

    // The replaceable entry. A component binds it by copying the function it
    // holds at that moment; one that copied it earlier keeps what it took.
    // It starts out holding load_com_now below, and nothing in this module
    // calls through it.
    LoadCom load_com;

    // Tries the ProgIDs in order and returns the object of the first that
    // can be created; a COM error moves on to the next name, any other error
    // leaves at once. When none yields an object, errors::ComError with
    // kNoObjectMessage and no HRESULT. When the cache is read-only it first
    // runs prepare_wrapper_cache, whose failures pass through.
    Object load_com_now(const std::vector<std::string>& progids) const;
    // Makes the wrapper cache writable and its folder exist.
    void prepare_wrapper_cache() const;

    automation::AutomationClient& client() const noexcept { return client_; }

  private:
    automation::AutomationClient& client_;
};

// The process-wide module over the process-wide client, made at first use.
ComModule& com_module();
// Whether com_module() has been made in this process.
bool com_module_loaded();

}  // namespace nativegate::com
