/*
 * Implements the module table over a std::map from name to module, where a null module marks a
 * package entry.
 */
#include "nativegate/automation/module_table.hpp"

namespace nativegate::automation {

std::vector<std::string> ModuleTable::names() const {
    std::vector<std::string> names;
    // std::map iteration yields names in ascending key order.
    for (const auto& [name, module] : entries_) names.push_back(name);
    return names;
}

bool ModuleTable::contains(const std::string& name) const { return entries_.contains(name); }

std::shared_ptr<const WrapperModule> ModuleTable::find(const std::string& name) const {
    const auto at = entries_.find(name);
    return at == entries_.end() ? nullptr : at->second;
}

void ModuleTable::add(const std::string& name, std::shared_ptr<const WrapperModule> module) {
    // operator[] replaces any existing entry under the same name.
    entries_[name] = std::move(module);
}

void ModuleTable::remove(const std::string& name) { entries_.erase(name); }

}  // namespace nativegate::automation
