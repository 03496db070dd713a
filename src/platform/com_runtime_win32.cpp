/*
 * Implements the COM runtime over IDispatch on Windows. Win32Runtime finds a running object or
 * creates one from its ProgID. Win32Object holds that object's IUnknown and IDispatch and runs
 * GetIDsOfNames and Invoke, and Win32Enumerator walks an IEnumVARIANT. Arguments become VARIANTs
 * through to_variant, stored in reverse in a VariantArray that clears them however the call ends;
 * results come back through from_variant as plain C++ values. Texts cross through bstr_to_utf8 and
 * utf8_to_bstr, and a failing HRESULT becomes errors::ComError whose text comes from
 * com_error_text.
 */
#include <algorithm>
#include <cstdio>
#include <limits>

#include "errors/error_kinds.hpp"
#include "platform/com_win32.hpp"
#include "unicode/utf_conversion.hpp"

namespace platform::com::win32 {

// Builds the text "<what> failed: <system message> (HRESULT 0x<eight upper-case hex digits>)",
// using "unknown error" when the system has no message for the code.
std::string com_error_text(const std::string& what, HRESULT result) {
    wchar_t* buffer = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer parameter takes the address of a pointer,
    // hence the cast; the returned length counts wide characters and excludes the terminator.
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(result), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text;
    if (length > 0 && buffer != nullptr)
        text = unicode::utf16_to_utf8(
            std::u16string_view(reinterpret_cast<const char16_t*>(buffer), length));
    // The system allocated the buffer, so it is released with LocalFree even when nothing was
    // converted.
    if (buffer != nullptr) ::LocalFree(buffer);
    // Trailing line breaks and spaces are dropped so the message sits on one line before the
    // parenthesised code.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    char code[32];
    std::snprintf(code, sizeof code, "HRESULT 0x%08lX", static_cast<unsigned long>(result));
    return what + " failed: " + (text.empty() ? "unknown error" : text) + " (" + code + ")";
}

void throw_com_error(const std::string& what, HRESULT result) {
    // The HRESULT also travels as a number, so callers can test the code without parsing the text.
    throw errors::ComError(com_error_text(what, result), static_cast<long>(result));
}

// Straight between UTF-8 and a BSTR: every text of every call crosses here
// (member names, the texts a reader speaks, the servers' error texts). ASCII,
// the common case, is copied in one pass. Anything else is a text, never a
// path the program opens, so it takes the text conversion every other
// back-end's text takes too (unicode/utf_conversion.hpp), not utf8_path's
// WTF-8 nor the system's converter: each byte that is not part of
// well-formed UTF-8 becomes one U+FFFD, and so does a lone surrogate on the
// way back.
std::string bstr_to_utf8(BSTR text) {
    // A null BSTR reads as the empty text. Code units below 0x80 are copied one to one. The first
    // unit at or above 0x80 restarts the whole text through the UTF-16 converter, discarding the
    // partial copy.
    const std::size_t length = text == nullptr ? 0 : ::SysStringLen(text);
    std::string result(length, '\0');
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] >= 0x80)
            return unicode::utf16_to_utf8(
                std::u16string_view(reinterpret_cast<const char16_t*>(text), length));
        result[i] = static_cast<char>(text[i]);
    }
    return result;
}

BSTR utf8_to_bstr(std::string_view text) {
    // Allocated with one unit per byte on the assumption of ASCII. The caller owns the BSTR and
    // must free it, directly or through VariantClear.
    BSTR result = ::SysAllocStringLen(nullptr, static_cast<UINT>(text.size()));
    // SysAllocStringLen answers null when it cannot allocate.
    if (result == nullptr) throw std::bad_alloc();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // A non-ASCII byte changes the length, since "é" is two UTF-8 bytes but one UTF-16 unit,
        // so the ASCII copy is freed and a new BSTR is made from the full conversion.
        if (c >= 0x80) {
            ::SysFreeString(result);
            const std::u16string wide = unicode::utf8_to_utf16(text);
            result = ::SysAllocStringLen(reinterpret_cast<const OLECHAR*>(wide.data()),
                                         static_cast<UINT>(wide.size()));
            if (result == nullptr) throw std::bad_alloc();
            return result;
        }
        result[i] = c;
    }
    return result;
}

std::string guid_text(const GUID& guid) {
    // Zero-filled so that the conversion, which reads up to the terminator, sees an empty text if
    // nothing is written; the braced form and its terminator fit in 40 units.
    wchar_t buffer[40] = {};
    ::StringFromGUID2(guid, buffer, 40);
    return unicode::utf16_to_utf8(reinterpret_cast<const char16_t*>(buffer));
}

namespace {

// Writes one Argument into an initialised, empty VARIANT. The VARIANT then owns any BSTR or
// reference it took, and VariantClear later releases it.
struct ToVariant {
    VARIANT& out;
    void operator()(const Nothing&) const { V_VT(&out) = VT_EMPTY; }
    void operator()(bool value) const {
        V_VT(&out) = VT_BOOL;
        V_BOOL(&out) = value ? VARIANT_TRUE : VARIANT_FALSE;
    }
    void operator()(std::int64_t value) const {
        // Values that fit a LONG go as VT_I4 and wider ones as VT_I8: 5 gives VT_I4, and
        // 2147483648 gives VT_I8.
        if (value >= std::numeric_limits<LONG>::min() &&
            value <= std::numeric_limits<LONG>::max()) {
            V_VT(&out) = VT_I4;
            V_I4(&out) = static_cast<LONG>(value);
        } else {
            V_VT(&out) = VT_I8;
            V_I8(&out) = value;
        }
    }
    void operator()(double value) const {
        V_VT(&out) = VT_R8;
        V_R8(&out) = value;
    }
    void operator()(std::string_view value) const {
        // The BSTR is made before the type is set, so if utf8_to_bstr throws, out stays VT_EMPTY
        // and clearing it frees nothing.
        V_BSTR(&out) = utf8_to_bstr(value);
        V_VT(&out) = VT_BSTR;
    }
    void operator()(const ObjectRef* value) const {
        // A null pointer and an empty ObjectRef both pass the null object as a null VT_DISPATCH.
        if (value == nullptr || !*value) {
            V_VT(&out) = VT_DISPATCH;
            V_DISPATCH(&out) = nullptr;
            return;
        }
        // An object with IDispatch goes as VT_DISPATCH and one without goes as VT_UNKNOWN; each
        // takes its own reference for the VARIANT to release.
        if (IDispatch* dispatch = dispatch_of(**value)) {
            dispatch->AddRef();
            V_VT(&out) = VT_DISPATCH;
            V_DISPATCH(&out) = dispatch;
            return;
        }
        IUnknown* unknown = unknown_of(**value);
        // dispatch_of and unknown_of answer null for an Object that is not a Win32Object.
        if (unknown == nullptr)
            throw errors::TypeError("an object of another COM runtime cannot be passed here");
        unknown->AddRef();
        V_VT(&out) = VT_UNKNOWN;
        V_UNKNOWN(&out) = unknown;
    }
};

// adopt_object takes over a reference without adding one, so AddRef gives the new Object its own
// reference and leaves the VARIANT's reference to whoever clears the VARIANT; a null pointer
// becomes Nothing.
Variant object_value(IUnknown* unknown) {
    if (unknown == nullptr) return Nothing{};
    unknown->AddRef();
    return adopt_object(unknown);
}

template <typename Number>
Variant integer(Number value) {
    // Every integer kind, whatever its width or sign, comes back as one std::int64_t.
    return static_cast<std::int64_t>(value);
}

}  // namespace

// out must already be initialised and must hold nothing it owns, because it is overwritten rather
// than cleared.
void to_variant(const Argument& value, VARIANT& out) { std::visit(ToVariant{out}, value); }

Variant from_variant(const VARIANT& in) {
    const VARTYPE type = V_VT(&in);
    if ((type & VT_BYREF) != 0) {
        // A reference to a VARIANT is followed directly. Any other by-reference value is copied by
        // value with VariantCopyInd into a holder and converted from there.
        if (type == (VT_BYREF | VT_VARIANT)) return from_variant(*V_VARIANTREF(&in));
        VARIANT plain;
        ::VariantInit(&plain);
        const HRESULT copied = ::VariantCopyInd(&plain, const_cast<VARIANT*>(&in));
        if (FAILED(copied)) throw_com_error("reading a by-reference result", copied);
        VariantHolder holder;
        holder.value = plain;
        return from_variant(holder.value);
    }
    switch (type) {
        case VT_EMPTY:
        case VT_NULL:
        // VT_ERROR, like empty and null, comes back as Nothing, so an error code carried in a
        // result is not passed on.
        case VT_ERROR:
            return Nothing{};
        case VT_BOOL:
            return V_BOOL(&in) != VARIANT_FALSE;
        case VT_I1:
            return integer(V_I1(&in));
        case VT_I2:
            return integer(V_I2(&in));
        case VT_I4:
            return integer(V_I4(&in));
        case VT_I8:
            return integer(V_I8(&in));
        case VT_INT:
            return integer(V_INT(&in));
        case VT_UI1:
            return integer(V_UI1(&in));
        case VT_UI2:
            return integer(V_UI2(&in));
        case VT_UI4:
            return integer(V_UI4(&in));
        case VT_UI8:
            return integer(V_UI8(&in));
        case VT_UINT:
            return integer(V_UINT(&in));
        case VT_R4:
            return static_cast<double>(V_R4(&in));
        case VT_R8:
            return V_R8(&in);
        case VT_DATE:
            // A DATE comes back as its underlying double, not as a calendar value.
            return static_cast<double>(V_DATE(&in));
        case VT_CY:
            // A currency value is a 64-bit integer scaled by 10,000, so 125000 becomes 12.5.
            return static_cast<double>(V_CY(&in).int64) / 10000.0;
        case VT_DECIMAL: {
            VariantHolder number;
            // VariantChangeType converts the decimal to a double, which can drop digits that a
            // double cannot hold.
            const HRESULT changed =
                ::VariantChangeType(&number.value, const_cast<VARIANT*>(&in), 0, VT_R8);
            if (FAILED(changed)) throw_com_error("reading a decimal result", changed);
            return V_R8(&number.value);
        }
        case VT_BSTR:
            return bstr_to_utf8(V_BSTR(&in));
        case VT_DISPATCH:
            return object_value(V_DISPATCH(&in));
        case VT_UNKNOWN:
            return object_value(V_UNKNOWN(&in));
        default:
            // Unlisted types, such as any array type, throw TypeError naming the numeric VARTYPE.
            throw errors::TypeError("a COM value of VARIANT type " + std::to_string(type) +
                                    " has no counterpart here");
    }
}

namespace {

// VARIANTs, each initialised when the array is made and cleared when it
// goes: a short list's inline, a longer one's on the heap.
class VariantArray {
  public:
    // heap_ is declared before slots_, so it is already constructed when slots_'s initialiser
    // assigns it. Up to four slots live inline and more go on the heap. Every slot is initialised
    // first, so the destructor can clear all of them even if filling stopped part-way.
    explicit VariantArray(std::size_t count)
        : count_(count),
          slots_(count <= kInline ? inline_ : (heap_ = std::make_unique<VARIANT[]>(count)).get()) {
        for (std::size_t i = 0; i < count_; ++i) ::VariantInit(&slots_[i]);
    }
    ~VariantArray() {
        for (std::size_t i = 0; i < count_; ++i) ::VariantClear(&slots_[i]);
    }
    // slots_ may point into this object's own inline_, and a copy would clear the same VARIANTs
    // twice.
    VariantArray(const VariantArray&) = delete;
    VariantArray& operator=(const VariantArray&) = delete;
    VARIANT& operator[](std::size_t i) { return slots_[i]; }
    VARIANT* data() { return slots_; }
    std::size_t size() const { return count_; }

  private:
    static constexpr std::size_t kInline = 4;
    std::size_t count_;
    VARIANT inline_[kInline];
    std::unique_ptr<VARIANT[]> heap_;
    VARIANT* slots_;
};

// The arguments of one Invoke, last first as DISPPARAMS wants them. The array
// is whole before the first argument is converted, so when one cannot be,
// the array clears those made before it.
class InvokeArguments {
  public:
    explicit InvokeArguments(std::span<const Argument> args) : slots_(args.size()) {
        // Argument i goes to slot size-1-i: for arguments (a, b, c) the slots hold c, b, a, which
        // is the order rgvarg expects.
        for (std::size_t i = 0; i < args.size(); ++i)
            to_variant(args[i], slots_[args.size() - 1 - i]);
    }
    VARIANT* data() { return slots_.data(); }
    UINT size() const { return static_cast<UINT>(slots_.size()); }

  private:
    VariantArray slots_;
};

[[noreturn]] void throw_invoke_error(HRESULT result, EXCEPINFO& info) {
    // A deferred fill-in must run before the fields are read, or they may still be empty.
    if (result == DISP_E_EXCEPTION && info.pfnDeferredFillIn != nullptr)
        info.pfnDeferredFillIn(&info);
    std::string description = bstr_to_utf8(info.bstrDescription);
    const std::string source = bstr_to_utf8(info.bstrSource);
    ::SysFreeString(info.bstrSource);
    ::SysFreeString(info.bstrDescription);
    ::SysFreeString(info.bstrHelpFile);
    if (result == DISP_E_EXCEPTION) {
        // The server's own failure: report its code and text.
        const HRESULT code = info.scode != 0 ? info.scode
                             : info.wCode != 0
                                 ? MAKE_HRESULT(SEVERITY_ERROR, FACILITY_DISPATCH, info.wCode)
                                 : result;
        std::string text = com_error_text("Invoke", code);
        if (!description.empty())
            text += ": " + (source.empty() ? description : source + ": " + description);
        throw errors::ComError(text, static_cast<long>(code));
    }
    // Other failures, such as an unknown member or a wrong argument count, carry only the system
    // text.
    throw_com_error("Invoke", result);
}

class Win32Enumerator : public Enumerator {
  public:
    explicit Win32Enumerator(IEnumVARIANT* items) : items_(items) {}
    std::optional<Variant> next() override {
        VariantHolder item;
        ULONG fetched = 0;
        // One element per call. S_FALSE or zero fetched means the end, and any failure throws.
        const HRESULT result = items_->Next(1, &item.value, &fetched);
        if (FAILED(result)) throw_com_error("IEnumVARIANT::Next", result);
        if (result != S_OK || fetched == 0) return std::nullopt;
        return from_variant(item.value);
    }

  private:
    Held<IEnumVARIANT> items_;
};

class Win32Object : public Object {
  public:
    // Takes over the caller's reference to unknown. An IDispatch is kept only if the object has
    // one, so an object without it can still be passed as VT_UNKNOWN or enumerated; the members
    // that need it throw through require_dispatch.
    explicit Win32Object(IUnknown* unknown) : unknown_(unknown) {
        IDispatch* dispatch = nullptr;
        if (SUCCEEDED(unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))))
            dispatch_ = dispatch;
        // COM identity: the IUnknown every interface of the object answers.
        IUnknown* identity = nullptr;
        if (SUCCEEDED(unknown->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)))) {
            identity_ = identity;
            // The identity pointer is only compared as an address, so its extra reference is
            // released at once; the COM identity rule keeps that pointer stable while unknown_
            // holds the object.
            identity->Release();
        } else {
            identity_ = unknown;
        }
    }
    ~Win32Object() override {
        // Releases the reference from QueryInterface, then the adopted one.
        if (dispatch_ != nullptr) dispatch_->Release();
        unknown_->Release();
    }
    Win32Object(const Win32Object&) = delete;
    Win32Object& operator=(const Win32Object&) = delete;

    IUnknown* unknown() const { return unknown_; }
    IDispatch* dispatch() const { return dispatch_; }

    std::shared_ptr<TypeInfo> type_info() override {
        ITypeInfo* info = nullptr;
        // A success that returns no pointer is reported as E_POINTER.
        const HRESULT result = require_dispatch()->GetTypeInfo(0, 0, &info);
        if (FAILED(result)) throw_com_error("IDispatch::GetTypeInfo", result);
        if (info == nullptr) throw_com_error("IDispatch::GetTypeInfo", E_POINTER);
        return adopt_type_info(info);
    }

    DispId id_of_name(const std::string& name) override {
        std::u16string wide = unicode::utf8_to_utf16(name);
        // GetIDsOfNames takes plain wide strings, not BSTRs; wide must stay alive until the call
        // returns.
        LPOLESTR names[] = {reinterpret_cast<LPOLESTR>(wide.data())};
        DISPID id = DISPID_UNKNOWN;
        const HRESULT result =
            require_dispatch()->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
        if (FAILED(result)) throw_com_error("IDispatch::GetIDsOfNames(" + name + ")", result);
        return id;
    }

    Variant invoke(DispId member, std::uint16_t flags, std::span<const Argument> args) override {
        IDispatch* dispatch = require_dispatch();
        InvokeArguments arguments(args);
        DISPID put_id = DISPID_PROPERTYPUT;
        DISPPARAMS params{arguments.data(), nullptr, arguments.size(), 0};
        // A property write must name its value with DISPID_PROPERTYPUT. Because arguments are
        // reversed, the new value, passed last, sits in rgvarg[0], which is where the single named
        // argument points.
        if ((flags & (kInvokePropertyPut | kInvokePropertyPutRef)) != 0) {
            params.rgdispidNamedArgs = &put_id;
            params.cNamedArgs = 1;
        }
        VariantHolder result;
        EXCEPINFO info{};
        UINT argument_error = 0;
        const HRESULT invoked = dispatch->Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, flags,
                                                 &params, &result.value, &info, &argument_error);
        // On failure, info may hold BSTRs that throw_invoke_error frees, and unwinding clears the
        // argument VARIANTs.
        if (FAILED(invoked)) throw_invoke_error(invoked, info);
        return from_variant(result.value);
    }

    std::unique_ptr<Enumerator> enumerator() override {
        IEnumVARIANT* items = nullptr;
        // Asks the object itself for IEnumVARIANT, and the enumerator adopts that reference.
        const HRESULT result =
            unknown_->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&items));
        if (FAILED(result)) throw_com_error("QueryInterface(IEnumVARIANT)", result);
        return std::make_unique<Win32Enumerator>(items);
    }

    const void* identity() const override { return identity_; }

  private:
    IDispatch* require_dispatch() {
        // Reported as E_NOINTERFACE, as though IDispatch had just been requested.
        if (dispatch_ == nullptr) throw_com_error("QueryInterface(IDispatch)", E_NOINTERFACE);
        return dispatch_;
    }

    IUnknown* unknown_;
    IDispatch* dispatch_ = nullptr;
    const void* identity_ = nullptr;
};

class Win32Runtime : public Runtime {
  public:
    void initialise_thread() override {
        // A thread_local flag makes the work happen once per thread. S_FALSE, meaning already
        // initialised, counts as success, and RPC_E_CHANGED_MODE is accepted because COM is still
        // usable in the other apartment.
        thread_local bool initialised = false;
        if (initialised) return;
        const HRESULT result = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        // RPC_E_CHANGED_MODE: the thread already runs COM in another apartment.
        if (FAILED(result) && result != RPC_E_CHANGED_MODE)
            throw_com_error("CoInitializeEx", result);
        initialised = true;
    }

    ObjectRef connect_or_create(const std::string& progid) override {
        // Initialises the calling thread first, so a caller need not call initialise_thread itself
        // before connecting.
        initialise_thread();
        const std::u16string wide = unicode::utf8_to_utf16(progid);
        CLSID clsid{};
        const HRESULT found = ::CLSIDFromProgID(reinterpret_cast<LPCOLESTR>(wide.c_str()), &clsid);
        if (FAILED(found)) throw_com_error("CLSIDFromProgID(" + progid + ")", found);

        Held<IUnknown> running;
        // Any failure of GetActiveObject, such as the object not running, falls through to
        // creating a new instance.
        if (SUCCEEDED(::GetActiveObject(clsid, nullptr, running.out())) &&
            running.get() != nullptr) {
            IDispatch* dispatch = nullptr;
            const HRESULT asked =
                running->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
            if (FAILED(asked))
                throw_com_error("QueryInterface(IDispatch) of the running " + progid, asked);
            return adopt_object(dispatch);
        }
        IDispatch* dispatch = nullptr;
        // CLSCTX_SERVER accepts an in-process, local or remote server.
        const HRESULT created = ::CoCreateInstance(clsid, nullptr, CLSCTX_SERVER, IID_IDispatch,
                                                   reinterpret_cast<void**>(&dispatch));
        if (FAILED(created)) throw_com_error("CoCreateInstance(" + progid + ")", created);
        if (dispatch == nullptr) throw_com_error("CoCreateInstance(" + progid + ")", E_POINTER);
        return adopt_object(dispatch);
    }
};

}  // namespace

// The new Win32Object takes over the caller's reference without adding one.
ObjectRef adopt_object(IUnknown* unknown) { return std::make_shared<Win32Object>(unknown); }

IUnknown* unknown_of(const Object& object) {
    // dynamic_cast answers null for an Object of another runtime, and to_variant turns that into a
    // TypeError.
    const auto* own = dynamic_cast<const Win32Object*>(&object);
    return own != nullptr ? own->unknown() : nullptr;
}

IDispatch* dispatch_of(Object& object) {
    auto* own = dynamic_cast<Win32Object*>(&object);
    // Also null for a Win32Object whose object has no IDispatch.
    return own != nullptr ? own->dispatch() : nullptr;
}

}  // namespace platform::com::win32

namespace platform::com {

Runtime& system_runtime() {
    // A function-local static, so it is created once, on the first call, even when several threads
    // make that call at the same time.
    static win32::Win32Runtime runtime;
    return runtime;
}

}  // namespace platform::com
