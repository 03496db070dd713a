// The few COM runtime calls the automation client is built on: COM for the
// calling thread, an automation object from its ProgID (a running one first),
// its type information, and IDispatch::Invoke. Values cross this boundary as
// plain C++ values; BSTRs, VARIANTs and reference counts stay behind it.
//
// Windows has the real runtime (com_runtime_win32.cpp); on Linux and macOS the
// runtime is absent and every creation fails with errors::ComError. Every
// failing COM call throws errors::ComError carrying its HRESULT; a value that
// has no C++ counterpart throws errors::TypeError.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform::com {

using DispId = std::int32_t;

// The DISPID of a collection's enumerator (`_NewEnum`).
inline constexpr DispId kNewEnumDispId = -4;

// IDispatch::Invoke flags; they may be combined.
enum InvokeFlags : std::uint16_t {
    kInvokeMethod = 1,
    kInvokePropertyGet = 2,
    kInvokePropertyPut = 4,
    kInvokePropertyPutRef = 8,
};

// How a member of a dispatch interface is called.
enum class MemberKind { Method, PropertyGet, PropertyPut, PropertyPutRef };

constexpr std::uint16_t invoke_flags(MemberKind kind) {
    switch (kind) {
        case MemberKind::Method:
            return kInvokeMethod;
        case MemberKind::PropertyGet:
            return kInvokePropertyGet;
        case MemberKind::PropertyPut:
            return kInvokePropertyPut;
        case MemberKind::PropertyPutRef:
            return kInvokePropertyPutRef;
    }
    return kInvokeMethod;
}

class Object;
using ObjectRef = std::shared_ptr<Object>;

// The absence of a value (VT_EMPTY, VT_NULL, a missing optional result).
struct Nothing {
    friend bool operator==(const Nothing&, const Nothing&) = default;
};

// A value as it crosses into or out of an Invoke: nothing, a truth value,
// an integer, a floating-point number, a text (UTF-8) or an object.
using Variant = std::variant<Nothing, bool, std::int64_t, double, std::string, ObjectRef>;

// An argument on its way into an Invoke: the same kinds, with a text or an
// object referred to rather than copied, so it must outlive the call. A null
// pointer, like a pointer to an empty ObjectRef, is the null object.
using Argument =
    std::variant<Nothing, bool, std::int64_t, double, std::string_view, const ObjectRef*>;

struct MemberDescription {
    std::string name;
    DispId id = 0;
    MemberKind kind = MemberKind::Method;
    int params = 0;                // arguments it takes; -1 for any number
    int optional_params = 0;       // how many of them may be left out
    std::string result_interface;  // IID of the declared interface of its result, if any

    friend bool operator==(const MemberDescription&, const MemberDescription&) = default;
};

struct InterfaceDescription {
    std::string iid;  // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
    std::string name;
    std::vector<MemberDescription> members;

    friend bool operator==(const InterfaceDescription&, const InterfaceDescription&) = default;
};

struct LibraryIdentity {
    std::string guid;
    std::uint32_t lcid = 0;
    std::uint16_t major = 0;
    std::uint16_t minor = 0;

    friend bool operator==(const LibraryIdentity&, const LibraryIdentity&) = default;
};

// A type library's dispatch interfaces (dual interfaces in their dispatch view).
struct LibraryDescription {
    LibraryIdentity identity;
    std::string name;
    std::vector<InterfaceDescription> interfaces;

    friend bool operator==(const LibraryDescription&, const LibraryDescription&) = default;
};

class TypeLibrary {
  public:
    virtual ~TypeLibrary() = default;
    virtual LibraryIdentity identity() = 0;
    virtual LibraryDescription describe() = 0;
};

// The type information an object gives for the interface it implements.
class TypeInfo {
  public:
    virtual ~TypeInfo() = default;
    // The IID of the interface it describes.
    virtual std::string interface_id() = 0;
    virtual InterfaceDescription describe() = 0;
    // ITypeInfo::GetContainingTypeLib.
    virtual std::shared_ptr<TypeLibrary> containing_library() = 0;
};

// A collection's IEnumVARIANT.
class Enumerator {
  public:
    virtual ~Enumerator() = default;
    // The next element, or nothing at the end.
    virtual std::optional<Variant> next() = 0;
};

// One reference to a COM object, released once when the last holder lets go.
class Object {
  public:
    virtual ~Object() = default;
    // IDispatch::GetTypeInfo.
    virtual std::shared_ptr<TypeInfo> type_info() = 0;
    // IDispatch::GetIDsOfNames for one name.
    virtual DispId id_of_name(const std::string& name) = 0;
    // IDispatch::Invoke with `args` in the order the member declares them. A
    // property write passes the new value last.
    virtual Variant invoke(DispId member, std::uint16_t flags, std::span<const Argument> args) = 0;
    // The object's IEnumVARIANT.
    virtual std::unique_ptr<Enumerator> enumerator() = 0;
    // The same for every reference to one COM object (its IUnknown).
    virtual const void* identity() const = 0;
};

class Runtime {
  public:
    virtual ~Runtime() = default;
    // Initialises COM for the calling thread; harmless when already done.
    virtual void initialise_thread() = 0;
    // The running object registered under `progid` (GetActiveObject), else a
    // new one, as its IDispatch.
    virtual ObjectRef connect_or_create(const std::string& progid) = 0;
};

// This system's COM runtime.
Runtime& system_runtime();

}  // namespace platform::com
