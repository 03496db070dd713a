/*
 * Implements Value's checked accessors, each returning the held alternative or throwing a
 * TypeError that names the wanted kind.
 */
#include "nativegate/automation/value.hpp"

#include "errors/error_kinds.hpp"

namespace nativegate::automation {
namespace {

// get_if gives null for every other alternative, including Nothing, so as_integer on a double
// throws instead of converting.
template <typename T>
const T& expect(const Value::Data& data, const char* wanted) {
    if (const T* value = std::get_if<T>(&data)) return *value;
    throw errors::TypeError(std::string("the COM value is not ") + wanted);
}

}  // namespace

bool Value::as_bool() const { return expect<bool>(data_, "a truth value"); }
std::int64_t Value::as_integer() const { return expect<std::int64_t>(data_, "an integer"); }
double Value::as_double() const { return expect<double>(data_, "a floating-point number"); }
const std::string& Value::as_text() const { return expect<std::string>(data_, "a text"); }
const Object& Value::as_object() const { return expect<Object>(data_, "an object"); }

}  // namespace nativegate::automation
