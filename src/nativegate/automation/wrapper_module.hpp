// A loaded wrapper: the dispatch interfaces of one type library, with their
// members found by name (case-insensitively, as automation names are).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/com_runtime.hpp"

namespace nativegate::automation {

using platform::com::InterfaceDescription;
using platform::com::LibraryDescription;
using platform::com::MemberDescription;

// The members that share one name: at most one of each kind.
struct MemberGroup {
    const MemberDescription* method = nullptr;
    const MemberDescription* get = nullptr;
    const MemberDescription* put = nullptr;
    const MemberDescription* putref = nullptr;
};

class InterfaceWrapper {
  public:
    explicit InterfaceWrapper(InterfaceDescription description);
    InterfaceWrapper(const InterfaceWrapper&) = delete;
    InterfaceWrapper& operator=(const InterfaceWrapper&) = delete;

    const InterfaceDescription& description() const noexcept { return description_; }
    const std::string& name() const noexcept { return description_.name; }
    // The members named `name`, or nullptr.
    const MemberGroup* find(std::string_view name) const;
    // The collection's enumerator member (DISPID -4), or nullptr.
    const MemberDescription* enumerator() const noexcept { return enumerator_; }

  private:
    InterfaceDescription description_;
    std::vector<std::pair<std::string, MemberGroup>> groups_;  // by lower-case name
    const MemberDescription* enumerator_ = nullptr;
};

class WrapperModule {
  public:
    explicit WrapperModule(LibraryDescription description);
    WrapperModule(const WrapperModule&) = delete;
    WrapperModule& operator=(const WrapperModule&) = delete;

    const LibraryDescription& description() const noexcept { return description_; }
    // The interface with this IID (compared case-insensitively), or nullptr.
    const InterfaceWrapper* find_interface(std::string_view iid) const;

  private:
    LibraryDescription description_;
    std::vector<std::unique_ptr<InterfaceWrapper>> interfaces_;
};

// ASCII case-insensitive comparison, as automation names compare.
bool same_name(std::string_view a, std::string_view b) noexcept;
std::string lower_case(std::string_view text);

}  // namespace nativegate::automation
