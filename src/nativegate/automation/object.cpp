/*
 * Carries out Object's calls on a COM object in one of two ways, chosen by its Binding. With an
 * interface wrapper, a name resolves to a member group, the declared member kind gives the invoke
 * flags and the argument count is checked. Without one, the name's DISPID is asked of the object
 * and cached, and the call goes out with generic flags and no count check. Arguments are views
 * into the caller's Values, and results pass through to_value, which binds returned objects
 * through the client State in turn.
 */
#include <algorithm>
#include <array>

#include "errors/error_kinds.hpp"
#include "nativegate/automation/client_state.hpp"
#include "nativegate/automation/value.hpp"

namespace nativegate::automation {
namespace {

namespace com = platform::com;
using com::MemberKind;

// The view of a value that the runtime takes: texts and objects stay where
// the caller's Value holds them.
struct ToArgument {
    com::Argument operator()(const Nothing&) const { return Nothing{}; }
    com::Argument operator()(bool value) const { return value; }
    com::Argument operator()(std::int64_t value) const { return value; }
    com::Argument operator()(double value) const { return value; }
    com::Argument operator()(const std::string& value) const { return std::string_view(value); }
    com::Argument operator()(const Object& value) const {
        // An empty Object goes as a null ObjectRef pointer, a bound one as a pointer to its
        // reference.
        return value ? &value.com_object() : static_cast<const com::ObjectRef*>(nullptr);
    }
};

// The arguments of one call as the runtime takes them; a few live inline,
// so that a call makes no allocation of its own for them. They refer to the
// Values given, which outlive the call.
class Arguments {
  public:
    // count_ includes a write's trailing value. Up to four arguments fill inline_ and more use
    // heap_; a set with two index values has count 3 and stays inline.
    explicit Arguments(std::span<const Value> args, const Value* last = nullptr)
        : count_(args.size() + (last != nullptr ? 1 : 0)) {
        com::Argument* slots = inline_.data();
        if (count_ > inline_.size()) {
            heap_.resize(count_);
            slots = heap_.data();
        }
        for (std::size_t i = 0; i < args.size(); ++i)
            slots[i] = std::visit(ToArgument{}, args[i].data());
        if (last != nullptr) slots[args.size()] = std::visit(ToArgument{}, last->data());
        slots_ = slots;
    }
    // Copying is barred because slots_ may point into this object's own inline_ array, and a copy
    // would keep pointing at the original's.
    Arguments(const Arguments&) = delete;
    Arguments& operator=(const Arguments&) = delete;
    // The span is used within the same full expression as a temporary Arguments, so the referenced
    // Values and slots are still alive during invoke.
    std::span<const com::Argument> span() const { return {slots_, count_}; }

  private:
    std::array<com::Argument, 4> inline_;
    std::vector<com::Argument> heap_;
    std::size_t count_;
    const com::Argument* slots_ = nullptr;
};

std::string display_name(const Object::Binding& binding) {
    return binding.interface_wrapper != nullptr ? binding.interface_wrapper->name() : "COM object";
}

[[noreturn]] void no_member(const Object::Binding& binding, std::string_view name,
                            const char* what) {
    throw errors::AttributeLookupError("'" + display_name(binding) + "' object has no " + what +
                                       " '" + std::string(name) + "'");
}

// A negative params skips the check. Optional parameters lower the minimum: params 3 with 1
// optional accepts 2 or 3, and 1 given throws "Name takes 2 to 3 arguments (1 given)". Params 1
// with none optional reads "takes 1 argument".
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
    // Indexes follow com::Variant's alternative order: nothing, bool, integer, double and text.
    // Any other index is taken as an object.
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
            // A null object comes back as Nothing, not as an empty Object.
            if (!object) return Nothing{};
            // Wrapped through `declared_interface` in the caller's module when that module has it.
            return binding.client->wrap(std::move(object), declared_interface, binding.module);
        }
    }
}

// The DISPID of `name` on an object without type information, asked once.
DispId late_id(const Object::Binding& binding, std::string_view name) {
    // Keyed in lower case, so different spellings share one lookup. The object is asked with the
    // name as given, and a failing lookup throws before anything is cached.
    const std::string key = lower_case(name);
    const auto found = binding.late_ids.find(key);
    if (found != binding.late_ids.end()) return found->second;
    const DispId id = binding.object->id_of_name(std::string(name));
    binding.late_ids.emplace(key, id);
    return id;
}

Value invoke_member(const Object::Binding& binding, const com::MemberDescription& member,
                    const Arguments& args) {
    // The flags come from the member kind the type library declares, and result_interface guides
    // the wrapping of a returned object.
    return to_value(binding.object->invoke(member.id, com::invoke_flags(member.kind), args.span()),
                    binding, member.result_interface);
}

std::span<const Value> span_of(std::initializer_list<Value> values) {
    return {values.begin(), values.size()};
}

}  // namespace

const Object::Binding& Object::binding() const {
    // Every member goes through here, so an empty Object throws AttributeLookupError instead of
    // dereferencing null.
    if (binding_ == nullptr) throw errors::AttributeLookupError("the object holds no COM object");
    return *binding_;
}

const platform::com::ObjectRef& Object::com_object() const { return binding().object; }

std::string Object::interface_name() const {
    const Binding& b = binding();
    return b.interface_wrapper != nullptr ? b.interface_wrapper->name() : std::string();
}

bool operator==(const Object& a, const Object& b) noexcept {
    // Two empty Objects are equal; an empty one and a bound one are not.
    if (a.binding_ == nullptr || b.binding_ == nullptr) return a.binding_ == b.binding_;
    // Compares the identity() of the COM objects rather than the bindings, so separately wrapped
    // handles to one object can compare equal.
    return a.binding_->object->identity() == b.binding_->object->identity();
}

Value Object::call(std::string_view name, std::initializer_list<Value> args) const {
    return call_with(name, span_of(args));
}

Value Object::call(std::string_view name, const std::vector<Value>& args) const {
    return call_with(name, args);
}

Value Object::call_with(std::string_view name, std::span<const Value> args) const {
    const Binding& b = binding();
    // With both method and property-get flags, the server decides which the name is.
    if (b.interface_wrapper == nullptr) {
        return to_value(
            b.object->invoke(late_id(b, name), com::kInvokeMethod | com::kInvokePropertyGet,
                             Arguments(args).span()),
            b, {});
    }
    const MemberGroup* group = b.find(name);
    if (group == nullptr) no_member(b, name, "attribute");
    // A method wins over a property getter of the same name.
    const com::MemberDescription* member = group->method != nullptr ? group->method : group->get;
    if (member == nullptr) no_member(b, name, "method or readable property");
    check_count(*member, args.size());
    return invoke_member(b, *member, Arguments(args));
}

Value Object::get(std::string_view name, std::initializer_list<Value> index) const {
    return get_with(name, span_of(index));
}

Value Object::get(std::string_view name, const std::vector<Value>& index) const {
    return get_with(name, index);
}

Value Object::get_with(std::string_view name, std::span<const Value> index) const {
    const Binding& b = binding();
    if (b.interface_wrapper == nullptr) {
        return to_value(
            b.object->invoke(late_id(b, name), com::kInvokePropertyGet, Arguments(index).span()), b,
            {});
    }
    const MemberGroup* group = b.find(name);
    if (group == nullptr) no_member(b, name, "attribute");
    if (group->get == nullptr) no_member(b, name, "readable property");
    check_count(*group->get, index.size());
    return invoke_member(b, *group->get, Arguments(index));
}

void Object::set(std::string_view name, const Value& value) const { set_with(name, {}, value); }

void Object::set(std::string_view name, std::initializer_list<Value> index,
                 const Value& value) const {
    set_with(name, span_of(index), value);
}

void Object::set(std::string_view name, const std::vector<Value>& index, const Value& value) const {
    set_with(name, index, value);
}

void Object::set_with(std::string_view name, std::span<const Value> index,
                      const Value& value) const {
    const Binding& b = binding();
    // Chooses put versus putref on the late-bound path and sets the preference on the typed one.
    const bool is_object = value.holds<Object>();
    if (b.interface_wrapper == nullptr) {
        // The value goes after the index arguments, as the last argument of the write.
        b.object->invoke(late_id(b, name),
                         is_object ? com::kInvokePropertyPutRef : com::kInvokePropertyPut,
                         Arguments(index, &value).span());
        return;
    }
    const MemberGroup* group = b.find(name);
    if (group == nullptr) no_member(b, name, "attribute");
    // An object goes by reference where the property takes one; a property
    // that takes only one kind of write gets that kind.
    const com::MemberDescription* member = is_object && group->putref != nullptr ? group->putref
                                           : group->put != nullptr               ? group->put
                                                                                 : group->putref;
    if (member == nullptr) no_member(b, name, "writable property");
    // The written value counts as one of the member's parameters, hence the index count plus one.
    check_count(*member, index.size() + 1);
    b.object->invoke(member->id, com::invoke_flags(member->kind), Arguments(index, &value).span());
}

Value Object::invoke(DispId member, std::uint16_t flags, std::initializer_list<Value> args) const {
    const Binding& b = binding();
    // No name resolution or count check, and the result is wrapped without a declared interface.
    return to_value(b.object->invoke(member, flags, Arguments(span_of(args)).span()), b, {});
}

std::vector<Value> Object::items() const {
    const Binding& b = binding();
    const InterfaceWrapper* wrapped = b.interface_wrapper;
    std::string item_interface;
    // Item's declared result interface is used to wrap each element, by either route below.
    const MemberGroup* item = wrapped != nullptr ? wrapped->find("Item") : nullptr;
    if (item != nullptr) {
        const auto* reader = item->method != nullptr ? item->method : item->get;
        if (reader != nullptr) item_interface = reader->result_interface;
    }

    const bool declares_enumerator = wrapped != nullptr && wrapped->enumerator() != nullptr;
    // Without a wrapper, the enumerator is tried blindly; with one, only when the wrapper declares
    // it.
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
            // A failure is fatal only for a declared enumerator; for an untyped object it means
            // falling back to Count and Item.
            if (declares_enumerator) throw;
        }
        if (enumerated) {
            auto* object = std::get_if<com::ObjectRef>(&enumerable);
            // An enumerator result that is not a non-null object is an error, not a reason to fall
            // back.
            if (object == nullptr || *object == nullptr)
                throw errors::TypeError("the enumerator of '" + display_name(b) + "' is no object");
            auto elements = (*object)->enumerator();
            std::vector<Value> result;
            while (auto element = elements->next())
                result.push_back(to_value(std::move(*element), b, item_interface));
            return result;
        }
    }
    // An untyped object skips this check and relies on get("Count") and call("Item") to fail by
    // name.
    if (wrapped != nullptr && (wrapped->find("Count") == nullptr || item == nullptr))
        throw errors::TypeError("'" + display_name(b) + "' object is not a collection");
    const std::int64_t count = get("Count").as_integer();
    std::vector<Value> result;
    // A negative Count reserves nothing and yields an empty list; indexes run from 0 to Count - 1.
    result.reserve(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)));
    for (std::int64_t i = 0; i < count; ++i) result.push_back(call("Item", {i}));
    return result;
}

}  // namespace nativegate::automation
