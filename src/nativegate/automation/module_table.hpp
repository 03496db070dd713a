// The automation client's table of loaded modules: its own package, the
// package entry of the wrapper cache, and each wrapper module loaded from
// the cache, by name. A wrapper is loaded once per process and found here
// afterwards; a name removed from the table is loaded afresh next time.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "nativegate/automation/wrapper_module.hpp"

namespace nativegate::automation {

class ModuleTable {
  public:
    // The names of every entry, in name order.
    std::vector<std::string> names() const;
    bool contains(const std::string& name) const;
    // The wrapper module entered under `name`; nullptr for a package entry
    // or a name that is not there.
    std::shared_ptr<const WrapperModule> find(const std::string& name) const;
    // Enters `module` (nullptr for a package) under `name`, replacing any entry.
    void add(const std::string& name, std::shared_ptr<const WrapperModule> module = nullptr);
    void remove(const std::string& name);

  private:
    std::map<std::string, std::shared_ptr<const WrapperModule>> entries_;
};

}  // namespace nativegate::automation
