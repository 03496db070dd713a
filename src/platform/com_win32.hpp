// What the Win32 files of the COM runtime share: error texts, VARIANT
// conversion and the object wrapper. Included only by *_win32.cpp files.
#pragma once

#include <oaidl.h>
#include <ole2.h>
#include <windows.h>

#include <string>
#include <string_view>

#include "platform/com_runtime.hpp"

namespace platform::com::win32 {

// Throws errors::ComError: "<what> failed: <system text> (HRESULT 0x...)".
// Every COM failure text of the program is made here.
[[noreturn]] void throw_com_error(const std::string& what, HRESULT result);
// The same text, for an error raised elsewhere.
std::string com_error_text(const std::string& what, HRESULT result);

std::string bstr_to_utf8(BSTR text);
// A new BSTR; the caller frees it (normally through VariantClear).
BSTR utf8_to_bstr(std::string_view text);
std::string guid_text(const GUID& guid);

// Fills `out` (initialised, empty) from `value`; objects are AddRef'd, texts
// allocated, so that VariantClear(out) releases exactly what this made.
void to_variant(const Argument& value, VARIANT& out);
// Reads `in` without taking anything from it; objects are AddRef'd into new
// holders. Throws errors::TypeError for a type with no C++ counterpart.
Variant from_variant(const VARIANT& in);

// Takes over one reference to `unknown` (never null).
ObjectRef adopt_object(IUnknown* unknown);
// The IUnknown of an object made by this runtime, or nullptr for another.
IUnknown* unknown_of(const Object& object);
// Its IDispatch when it has one (no new reference), or nullptr.
IDispatch* dispatch_of(Object& object);

// Takes over one reference to `info`.
std::shared_ptr<TypeInfo> adopt_type_info(ITypeInfo* info);

// Frees the VARIANT it holds when it goes out of scope.
class VariantHolder {
  public:
    VariantHolder() { ::VariantInit(&value); }
    ~VariantHolder() { ::VariantClear(&value); }
    VariantHolder(const VariantHolder&) = delete;
    VariantHolder& operator=(const VariantHolder&) = delete;
    VARIANT value;
};

// Frees the BSTR it holds when it goes out of scope.
class BstrHolder {
  public:
    BstrHolder() = default;
    ~BstrHolder() { ::SysFreeString(value); }
    BstrHolder(const BstrHolder&) = delete;
    BstrHolder& operator=(const BstrHolder&) = delete;
    BSTR value = nullptr;
};

// Releases the interface it holds when it goes out of scope.
template <typename Interface>
class Held {
  public:
    Held() = default;
    explicit Held(Interface* pointer) : pointer_(pointer) {}
    ~Held() {
        if (pointer_ != nullptr) pointer_->Release();
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    Interface** out() { return &pointer_; }
    Interface* get() const { return pointer_; }
    Interface* operator->() const { return pointer_; }
    Interface* release() {
        Interface* pointer = pointer_;
        pointer_ = nullptr;
        return pointer;
    }

  private:
    Interface* pointer_ = nullptr;
};

}  // namespace platform::com::win32
