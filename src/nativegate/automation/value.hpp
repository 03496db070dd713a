// The values the automation client's calls take and return.
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/com_runtime.hpp"

namespace nativegate::automation {

using platform::com::DispId;
using platform::com::Nothing;

class Value;

// A COM object wrapped by the client, called by member name. An Object made
// by the client always holds a COM object and tests true; a default-made one
// holds none and tests false. Copies share the one COM reference, which is
// released when the last copy goes.
class Object {
  public:
    struct Binding;

    Object() = default;
    explicit Object(std::shared_ptr<const Binding> binding) : binding_(std::move(binding)) {}

    // Calls a method (or reads a property that takes arguments) with
    // positional arguments. Throws errors::AttributeLookupError for a name
    // the object lacks, errors::TypeError for a wrong number of arguments and
    // errors::ComError when the server fails the call.
    Value call(std::string_view name, std::initializer_list<Value> args = {}) const;
    Value call(std::string_view name, const std::vector<Value>& args) const;
    // Reads a property; `index` for a property that takes arguments.
    Value get(std::string_view name, std::initializer_list<Value> index = {}) const;
    Value get(std::string_view name, const std::vector<Value>& index) const;
    // Writes a property with the invoke kind its type library declares: a
    // property that accepts only put-by-reference is written by reference,
    // one that accepts both takes an object by reference.
    void set(std::string_view name, const Value& value) const;
    void set(std::string_view name, std::initializer_list<Value> index, const Value& value) const;
    void set(std::string_view name, const std::vector<Value>& index, const Value& value) const;
    // The elements of a collection, in its order: through its enumerator
    // (`_NewEnum`), else through `Count` and `Item(0 ... Count - 1)`.
    std::vector<Value> items() const;
    // Invoke with a known DISPID and invoke flags, bypassing the names.
    Value invoke(DispId member, std::uint16_t flags, std::initializer_list<Value> args = {}) const;

    // The name of the interface the object is called through; empty when
    // it has no type information and is called through GetIDsOfNames.
    std::string interface_name() const;
    const platform::com::ObjectRef& com_object() const;

    explicit operator bool() const noexcept { return binding_ != nullptr; }
    // The same COM object (COM identity), or both empty.
    friend bool operator==(const Object& a, const Object& b) noexcept;

  private:
    const Binding& binding() const;
    Value call_with(std::string_view name, std::span<const Value> args) const;
    Value get_with(std::string_view name, std::span<const Value> index) const;
    void set_with(std::string_view name, std::span<const Value> index, const Value& value) const;
    std::shared_ptr<const Binding> binding_;
};

// Nothing, a truth value, an integer, a floating-point number, a text
// (UTF-8) or an object.
class Value {
  public:
    using Data = std::variant<Nothing, bool, std::int64_t, double, std::string, Object>;

    Value() = default;
    Value(Nothing) {}
    Value(bool value) : data_(value) {}
    template <std::integral Integer>
    requires(!std::same_as<Integer, bool>) Value(Integer value)
        : data_(static_cast<std::int64_t>(value)) {}
    Value(double value) : data_(value) {}
    Value(const std::string& value) : data_(value) {}
    Value(std::string&& value) : data_(std::move(value)) {}
    Value(std::string_view value) : data_(std::string(value)) {}
    Value(const char* value) : data_(std::string(value)) {}
    Value(Object value) : data_(std::move(value)) {}

    const Data& data() const noexcept { return data_; }
    bool is_nothing() const noexcept { return std::holds_alternative<Nothing>(data_); }
    template <typename T>
    bool holds() const noexcept {
        return std::holds_alternative<T>(data_);
    }
    // The value as one kind; errors::TypeError when it is another.
    bool as_bool() const;
    std::int64_t as_integer() const;
    double as_double() const;
    const std::string& as_text() const;
    const Object& as_object() const;

    friend bool operator==(const Value&, const Value&) = default;

  private:
    Data data_;
};

}  // namespace nativegate::automation
