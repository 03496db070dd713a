/*
 * Indexes the members of each dispatch interface by case-insensitive name. InterfaceWrapper keeps
 * groups_ sorted by lower-cased name and stores pointers into its own description. Those pointers
 * stay valid because the members vector never changes after construction and the class can be
 * neither copied nor moved. WrapperModule holds each wrapper behind a unique_ptr and finds an
 * interface by a linear, case-insensitive scan of IIDs.
 */
#include "nativegate/automation/wrapper_module.hpp"

#include <algorithm>
#include <memory>

#include "unicode/ascii_case.hpp"

namespace nativegate::automation {
namespace {

using unicode::ascii_lower;

// Orders a lower-case key against a name in any case.
bool key_before(std::string_view key, std::string_view name) noexcept {
    // Lower-cases only the name side, so find can search the lower-case keys without building a
    // lower-case copy of the name; a shorter prefix sorts first, e.g. key "item" comes before name
    // "Items".
    const std::size_t n = std::min(key.size(), name.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char a = key[i], b = ascii_lower(name[i]);
        if (a != b) return a < b;
    }
    return key.size() < name.size();
}

// The mirror of key_before, used after lower_bound: the key found there is not before the name, so
// it matches exactly when the name is not before it either.
bool name_before(std::string_view name, std::string_view key) noexcept {
    const std::size_t n = std::min(key.size(), name.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char a = ascii_lower(name[i]), b = key[i];
        if (a != b) return a < b;
    }
    return name.size() < key.size();
}

}  // namespace

bool same_name(std::string_view a, std::string_view b) noexcept {
    return unicode::equal_ignoring_ascii_case(a, b);
}

std::string lower_case(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = ascii_lower(c);
    return result;
}

InterfaceWrapper::InterfaceWrapper(InterfaceDescription description)
    : description_(std::move(description)) {
    for (const MemberDescription& member : description_.members) {
        const std::string key = lower_case(member.name);
        // Inserting at the lower_bound position keeps groups_ sorted, which the binary search in
        // find depends on.
        auto at = std::lower_bound(
            groups_.begin(), groups_.end(), key,
            [](const auto& group, const std::string& k) { return group.first < k; });
        if (at == groups_.end() || at->first != key) at = groups_.insert(at, {key, MemberGroup{}});
        MemberGroup& group = at->second;
        const MemberDescription** slot = nullptr;
        switch (member.kind) {
            case platform::com::MemberKind::Method:
                slot = &group.method;
                break;
            case platform::com::MemberKind::PropertyGet:
                slot = &group.get;
                break;
            case platform::com::MemberKind::PropertyPut:
                slot = &group.put;
                break;
            case platform::com::MemberKind::PropertyPutRef:
                slot = &group.putref;
                break;
        }
        // The first member of a kind under a name wins; later ones of that kind are left out of
        // the index.
        if (*slot == nullptr) *slot = &member;
        // Only the first member carrying the enumerator DISPID is kept.
        if (member.id == platform::com::kNewEnumDispId && enumerator_ == nullptr)
            enumerator_ = &member;
    }
}

const MemberGroup* InterfaceWrapper::find(std::string_view name) const {
    auto at = std::lower_bound(
        groups_.begin(), groups_.end(), name,
        [](const auto& group, std::string_view n) { return key_before(group.first, n); });
    // Looking up "Item" among the keys "count" and "item" lands on "item"; "Item" lower-cased is
    // not before it, so that group is returned.
    if (at == groups_.end() || name_before(name, at->first)) return nullptr;
    return &at->second;
}

WrapperModule::WrapperModule(LibraryDescription description)
    : description_(std::move(description)) {
    // described is copied into each wrapper's by-value parameter, so each wrapper points into its
    // own copy and not into description_.
    for (const InterfaceDescription& described : description_.interfaces)
        interfaces_.push_back(std::make_unique<InterfaceWrapper>(described));
}

const InterfaceWrapper* WrapperModule::find_interface(std::string_view iid) const {
    for (const auto& wrapper : interfaces_)
        if (same_name(wrapper->description().iid, iid)) return wrapper.get();
    return nullptr;
}

}  // namespace nativegate::automation
