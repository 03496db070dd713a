#include <algorithm>

#include "errors/error_kinds.hpp"
#include "nativegate/automation/client_state.hpp"
#include "nativegate/automation/value.hpp"

namespace nativegate::automation {
namespace {

namespace com = platform::com;
using com::MemberKind;

struct ToVariant {
    com::Variant operator()(const Nothing&) const { return Nothing{}; }
    com::Variant operator()(bool value) const { return value; }
    com::Variant operator()(std::int64_t value) const { return value; }
    com::Variant operator()(double value) const { return value; }
    com::Variant operator()(const std::string& value) const { return value; }
    com::Variant operator()(const Object& value) const {
        return value ? value.com_object() : com::ObjectRef{};
    }
};

std::vector<com::Variant> to_variants(const std::vector<Value>& args, const Value* last = nullptr) {
    std::vector<com::Variant> result;
    result.reserve(args.size() + (last != nullptr ? 1 : 0));
    for (const Value& arg : args) result.push_back(std::visit(ToVariant{}, arg.data()));
    if (last != nullptr) result.push_back(std::visit(ToVariant{}, last->data()));
    return result;
}

std::string display_name(const Object::Binding& binding) {
    return binding.interface_wrapper != nullptr ? binding.interface_wrapper->name() : "COM object";
}

[[noreturn]] void no_member(const Object::Binding& binding, std::string_view name,
                            const char* what) {
    throw errors::AttributeLookupError("'" + display_name(binding) + "' object has no " + what +
                                       " '" + std::string(name) + "'");
}

void check_count(const com::MemberDescription& member, std::size_t given) {
    if (member.params < 0) return;
    const auto most = static_cast<std::size_t>(member.params);
    const auto least = static_cast<std::size_t>(member.params - member.optional_params);
    if (given >= least && given <= most) return;
    std::string wanted = least == most ? std::to_string(most)
                                       : std::to_string(least) + " to " + std::to_string(most);
    throw errors::TypeError(member.name + " takes " + wanted + " argument" +
                            (most == 1 && least == most ? "" : "s") + " (" + std::to_string(given) +
                            " given)");
}

Value to_value(com::Variant&& variant, const Object::Binding& binding,
               const std::string& declared_interface) {
    switch (variant.index()) {
        case 0:
            return Nothing{};
        case 1:
            return std::get<bool>(variant);
        case 2:
            return std::get<std::int64_t>(variant);
        case 3:
            return std::get<double>(variant);
        case 4:
            return std::move(std::get<std::string>(variant));
        default: {
            auto& object = std::get<com::ObjectRef>(variant);
            if (!object) return Nothing{};
            return binding.client->wrap(std::move(object), declared_interface, binding.module);
        }
    }
}

// The DISPID of `name` on an object without type information, asked once.
DispId late_id(const Object::Binding& binding, std::string_view name) {
    const std::string key = lower_case(name);
    const auto found = binding.late_ids.find(key);
    if (found != binding.late_ids.end()) return found->second;
    const DispId id = binding.object->id_of_name(std::string(name));
    binding.late_ids.emplace(key, id);
    return id;
}

Value invoke_member(const Object::Binding& binding, const com::MemberDescription& member,
                    std::vector<com::Variant> args) {
    return to_value(binding.object->invoke(member.id, com::invoke_flags(member.kind), args),
                    binding, member.result_interface);
}

}  // namespace

const Object::Binding& Object::binding() const {
    if (binding_ == nullptr) throw errors::AttributeLookupError("the object holds no COM object");
    return *binding_;
}

const platform::com::ObjectRef& Object::com_object() const { return binding().object; }

std::string Object::interface_name() const {
    const Binding& b = binding();
    return b.interface_wrapper != nullptr ? b.interface_wrapper->name() : std::string();
}

bool operator==(const Object& a, const Object& b) noexcept {
    if (a.binding_ == nullptr || b.binding_ == nullptr) return a.binding_ == b.binding_;
    return a.binding_->object->identity() == b.binding_->object->identity();
}

Value Object::call(std::string_view name, const std::vector<Value>& args) const {
    const Binding& b = binding();
    if (b.interface_wrapper == nullptr) {
        return to_value(
            b.object->invoke(late_id(b, name), com::kInvokeMethod | com::kInvokePropertyGet,
                             to_variants(args)),
            b, {});
    }
    const MemberGroup* group = b.interface_wrapper->find(name);
    if (group == nullptr) no_member(b, name, "attribute");
    const com::MemberDescription* member = group->method != nullptr ? group->method : group->get;
    if (member == nullptr) no_member(b, name, "method or readable property");
    check_count(*member, args.size());
    return invoke_member(b, *member, to_variants(args));
}

Value Object::get(std::string_view name, const std::vector<Value>& index) const {
    const Binding& b = binding();
    if (b.interface_wrapper == nullptr) {
        return to_value(
            b.object->invoke(late_id(b, name), com::kInvokePropertyGet, to_variants(index)), b, {});
    }
    const MemberGroup* group = b.interface_wrapper->find(name);
    if (group == nullptr) no_member(b, name, "attribute");
    if (group->get == nullptr) no_member(b, name, "readable property");
    check_count(*group->get, index.size());
    return invoke_member(b, *group->get, to_variants(index));
}

void Object::set(std::string_view name, const Value& value) const { set(name, {}, value); }

void Object::set(std::string_view name, const std::vector<Value>& index, const Value& value) const {
    const Binding& b = binding();
    const bool is_object = value.holds<Object>();
    if (b.interface_wrapper == nullptr) {
        b.object->invoke(late_id(b, name),
                         is_object ? com::kInvokePropertyPutRef : com::kInvokePropertyPut,
                         to_variants(index, &value));
        return;
    }
    const MemberGroup* group = b.interface_wrapper->find(name);
    if (group == nullptr) no_member(b, name, "attribute");
    // An object goes by reference where the property takes one; a property
    // that takes only one kind of write gets that kind.
    const com::MemberDescription* member = is_object && group->putref != nullptr ? group->putref
                                           : group->put != nullptr               ? group->put
                                                                                 : group->putref;
    if (member == nullptr) no_member(b, name, "writable property");
    check_count(*member, index.size() + 1);
    b.object->invoke(member->id, com::invoke_flags(member->kind), to_variants(index, &value));
}

Value Object::invoke(DispId member, std::uint16_t flags, const std::vector<Value>& args) const {
    const Binding& b = binding();
    return to_value(b.object->invoke(member, flags, to_variants(args)), b, {});
}

std::vector<Value> Object::items() const {
    const Binding& b = binding();
    const InterfaceWrapper* wrapped = b.interface_wrapper;
    std::string item_interface;
    const MemberGroup* item = wrapped != nullptr ? wrapped->find("Item") : nullptr;
    if (item != nullptr) {
        const auto* reader = item->method != nullptr ? item->method : item->get;
        if (reader != nullptr) item_interface = reader->result_interface;
    }

    const bool declares_enumerator = wrapped != nullptr && wrapped->enumerator() != nullptr;
    const bool may_enumerate = wrapped == nullptr || declares_enumerator;
    if (may_enumerate) {
        com::Variant enumerable;
        bool enumerated = false;
        try {
            const std::uint16_t flags = declares_enumerator
                                            ? com::invoke_flags(wrapped->enumerator()->kind)
                                            : com::kInvokeMethod | com::kInvokePropertyGet;
            enumerable = b.object->invoke(com::kNewEnumDispId, flags, {});
            enumerated = true;
        } catch (const errors::ComError&) {
            if (declares_enumerator) throw;
        }
        if (enumerated) {
            auto* object = std::get_if<com::ObjectRef>(&enumerable);
            if (object == nullptr || *object == nullptr)
                throw errors::TypeError("the enumerator of '" + display_name(b) + "' is no object");
            auto elements = (*object)->enumerator();
            std::vector<Value> result;
            while (auto element = elements->next())
                result.push_back(to_value(std::move(*element), b, item_interface));
            return result;
        }
    }
    if (wrapped != nullptr && (wrapped->find("Count") == nullptr || item == nullptr))
        throw errors::TypeError("'" + display_name(b) + "' object is not a collection");
    const std::int64_t count = get("Count").as_integer();
    std::vector<Value> result;
    result.reserve(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)));
    for (std::int64_t i = 0; i < count; ++i) result.push_back(call("Item", {i}));
    return result;
}

}  // namespace nativegate::automation
