/*
 * Turns COM type information into plain descriptions of interfaces and type libraries, so the rest
 * of the runtime never handles ITypeInfo itself. A Win32TypeInfo, made by adopt_type_info,
 * describes its interface through describe_interface. That function switches a dual interface to
 * its dispatch view and then walks each function and variable of that view. Win32TypeLibrary lists
 * the library's types and describes only those that is_dispatch_interface accepts. Borrowed
 * TYPEATTR, FUNCDESC, VARDESC and BSTR values are handed back by small scope guards, and failed
 * calls become errors through throw_com_error.
 */
#include "errors/error_kinds.hpp"
#include "platform/com_win32.hpp"

namespace platform::com::win32 {
namespace {

// Releases a TYPEATTR when it goes out of scope.
class TypeAttributes {
  public:
    // If GetTypeAttr fails the constructor throws, so the destructor never runs and
    // ReleaseTypeAttr is never handed a null pointer.
    explicit TypeAttributes(ITypeInfo* info) : info_(info) {
        const HRESULT result = info->GetTypeAttr(&attributes_);
        if (FAILED(result)) throw_com_error("ITypeInfo::GetTypeAttr", result);
    }
    ~TypeAttributes() { info_->ReleaseTypeAttr(attributes_); }
    // Copying is deleted so that each TYPEATTR is released exactly once.
    TypeAttributes(const TypeAttributes&) = delete;
    TypeAttributes& operator=(const TypeAttributes&) = delete;
    const TYPEATTR* operator->() const { return attributes_; }

  private:
    ITypeInfo* info_;
    TYPEATTR* attributes_ = nullptr;
};

// Asks for one name only, the member's own; BstrHolder frees it even when the conversion throws.
std::string member_name(ITypeInfo* info, MEMBERID id) {
    BstrHolder name;
    UINT count = 0;
    const HRESULT result = info->GetNames(id, &name.value, 1, &count);
    if (FAILED(result)) throw_com_error("ITypeInfo::GetNames", result);
    return bstr_to_utf8(name.value);
}

// The IID of the interface a value of this type points to, or "" when it
// names none (a number, a text, a plain IDispatch or VARIANT).
std::string interface_of(ITypeInfo* info, const TYPEDESC& type) {
    const TYPEDESC* current = &type;
    while (current->vt == VT_PTR && current->lptdesc != nullptr) current = current->lptdesc;
    if (current->vt != VT_USERDEFINED) return {};
    Held<ITypeInfo> referenced;
    // A reference that cannot be resolved is not an error here; the member is then described as
    // giving no interface.
    if (FAILED(info->GetRefTypeInfo(current->hreftype, referenced.out()))) return {};
    TypeAttributes attributes(referenced.get());
    // Records, enums, aliases and coclasses name no interface.
    if (attributes->typekind != TKIND_DISPATCH && attributes->typekind != TKIND_INTERFACE)
        return {};
    return guid_text(attributes->guid);
}

// INVOKE_FUNC, and any value not listed, maps to Method.
MemberKind kind_of(INVOKEKIND kind) {
    switch (kind) {
        case INVOKE_PROPERTYGET:
            return MemberKind::PropertyGet;
        case INVOKE_PROPERTYPUT:
            return MemberKind::PropertyPut;
        case INVOKE_PROPERTYPUTREF:
            return MemberKind::PropertyPutRef;
        default:
            return MemberKind::Method;
    }
}

MemberDescription describe_function(ITypeInfo* info, UINT index) {
    FUNCDESC* function = nullptr;
    const HRESULT result = info->GetFuncDesc(index, &function);
    if (FAILED(result)) throw_com_error("ITypeInfo::GetFuncDesc", result);
    // Hands the FUNCDESC back on every exit, including exceptions thrown by member_name or
    // interface_of below.
    struct Release {
        ITypeInfo* info;
        FUNCDESC* function;
        ~Release() { info->ReleaseFuncDesc(function); }
    } release{info, function};

    MemberDescription member;
    member.id = function->memid;
    member.kind = kind_of(function->invkind);
    member.name = member_name(info, function->memid);
    // Starts as the declared return type; a retval parameter replaces it, since that parameter
    // holds the value the caller gets.
    const TYPEDESC* result_type = &function->elemdescFunc.tdesc;
    int params = 0, optional = 0;
    for (SHORT i = 0; i < function->cParams; ++i) {
        const ELEMDESC& param = function->lprgelemdescParam[i];
        const USHORT flags = param.paramdesc.wParamFlags;
        // The retval parameter is not counted, as the caller passes no value for it.
        if ((flags & PARAMFLAG_FRETVAL) != 0) {
            result_type = &param.tdesc;
            continue;
        }
        // An LCID parameter is skipped like the retval one and counts as neither required nor
        // optional.
        if ((flags & PARAMFLAG_FLCID) != 0) continue;
        ++params;
        if ((flags & PARAMFLAG_FOPT) != 0) ++optional;
    }
    // A cParamsOpt of -1 marks a variable argument list; params becomes -1 and no optional count
    // applies.
    if (function->cParamsOpt == -1) {
        params = -1;
        optional = 0;
    } else if (function->cParamsOpt > optional) {
        optional = function->cParamsOpt;
    }
    member.params = params;
    member.optional_params = optional;
    member.result_interface = interface_of(info, *result_type);
    return member;
}

// Only dispatch variables become members: a property get, plus a one-parameter put when the
// variable is writable.
void describe_variable(ITypeInfo* info, UINT index, std::vector<MemberDescription>& members) {
    VARDESC* variable = nullptr;
    const HRESULT result = info->GetVarDesc(index, &variable);
    if (FAILED(result)) throw_com_error("ITypeInfo::GetVarDesc", result);
    struct Release {
        ITypeInfo* info;
        VARDESC* variable;
        ~Release() { info->ReleaseVarDesc(variable); }
    } release{info, variable};
    // Constants and per-instance fields are skipped; the guard above still releases the VARDESC.
    if (variable->varkind != VAR_DISPATCH) return;
    MemberDescription get;
    get.id = variable->memid;
    get.kind = MemberKind::PropertyGet;
    get.name = member_name(info, variable->memid);
    get.result_interface = interface_of(info, variable->elemdescVar.tdesc);
    members.push_back(get);
    if ((variable->wVarFlags & VARFLAG_FREADONLY) == 0) {
        // The put keeps the id and name of the get but gives no interface result.
        MemberDescription put = get;
        put.kind = MemberKind::PropertyPut;
        put.params = 1;
        put.result_interface.clear();
        members.push_back(put);
    }
}

// A dual interface is described in its dispatch view, which is how Invoke
// sees it.
bool dispatch_view(ITypeInfo* info, Held<ITypeInfo>& view) {
    // The attributes are released on return; view holds its own reference to the dispatch type.
    TypeAttributes attributes(info);
    if (attributes->typekind != TKIND_INTERFACE || (attributes->wTypeFlags & TYPEFLAG_FDUAL) == 0)
        return false;
    HREFTYPE reference = 0;
    // Index -1 asks a dual interface for its dispatch half; any failure keeps the given type.
    if (FAILED(info->GetRefTypeOfImplType(static_cast<UINT>(-1), &reference))) return false;
    return SUCCEEDED(info->GetRefTypeInfo(reference, view.out()));
}

// MEMBERID_NIL asks for the documentation of the type itself rather than of a member.
std::string type_name(ITypeInfo* info) {
    BstrHolder name;
    const HRESULT result =
        info->GetDocumentation(MEMBERID_NIL, &name.value, nullptr, nullptr, nullptr);
    if (FAILED(result)) throw_com_error("ITypeInfo::GetDocumentation", result);
    return bstr_to_utf8(name.value);
}

InterfaceDescription describe_interface(ITypeInfo* given) {
    Held<ITypeInfo> view;
    // view stays in scope to the end, so info stays valid while it is described.
    ITypeInfo* info = dispatch_view(given, view) ? view.get() : given;
    TypeAttributes attributes(info);
    InterfaceDescription description;
    description.iid = guid_text(attributes->guid);
    description.name = type_name(info);
    // Functions come first and variables after, which fixes the order of the members.
    for (UINT i = 0; i < attributes->cFuncs; ++i)
        description.members.push_back(describe_function(info, i));
    for (UINT i = 0; i < attributes->cVars; ++i) describe_variable(info, i, description.members);
    return description;
}

// Accepts dispinterfaces and dual interfaces, the types reachable through IDispatch.
bool is_dispatch_interface(ITypeInfo* info) {
    TypeAttributes attributes(info);
    return attributes->typekind == TKIND_DISPATCH ||
           (attributes->typekind == TKIND_INTERFACE &&
            (attributes->wTypeFlags & TYPEFLAG_FDUAL) != 0);
}

class Win32TypeLibrary : public TypeLibrary {
  public:
    // The Held takes over the reference the caller passes.
    explicit Win32TypeLibrary(ITypeLib* library) : library_(library) {}

    LibraryIdentity identity() override {
        TLIBATTR* attributes = nullptr;
        const HRESULT result = library_->GetLibAttr(&attributes);
        if (FAILED(result)) throw_com_error("ITypeLib::GetLibAttr", result);
        LibraryIdentity identity{guid_text(attributes->guid), attributes->lcid,
                                 attributes->wMajorVerNum, attributes->wMinorVerNum};
        // Released after the fields are copied into identity.
        library_->ReleaseTLibAttr(attributes);
        return identity;
    }

    LibraryDescription describe() override {
        LibraryDescription description;
        description.identity = identity();
        BstrHolder name;
        const HRESULT named =
            library_->GetDocumentation(-1, &name.value, nullptr, nullptr, nullptr);
        if (FAILED(named)) throw_com_error("ITypeLib::GetDocumentation", named);
        description.name = bstr_to_utf8(name.value);
        const UINT count = library_->GetTypeInfoCount();
        for (UINT i = 0; i < count; ++i) {
            Held<ITypeInfo> info;
            const HRESULT found = library_->GetTypeInfo(i, info.out());
            if (FAILED(found)) throw_com_error("ITypeLib::GetTypeInfo", found);
            // Types that are not dispatch interfaces are skipped, so the list can be shorter than
            // count.
            if (is_dispatch_interface(info.get()))
                description.interfaces.push_back(describe_interface(info.get()));
        }
        return description;
    }

  private:
    Held<ITypeLib> library_;
};

class Win32TypeInfo : public TypeInfo {
  public:
    explicit Win32TypeInfo(ITypeInfo* info) : info_(info) {}

    std::string interface_id() override {
        TypeAttributes attributes(info_.get());
        return guid_text(attributes->guid);
    }

    InterfaceDescription describe() override { return describe_interface(info_.get()); }

    std::shared_ptr<TypeLibrary> containing_library() override {
        ITypeLib* library = nullptr;
        UINT index = 0;
        // The index within the library is not used.
        const HRESULT result = info_->GetContainingTypeLib(&library, &index);
        if (FAILED(result)) throw_com_error("ITypeInfo::GetContainingTypeLib", result);
        // A success that gives no library is reported as E_POINTER.
        if (library == nullptr) throw_com_error("ITypeInfo::GetContainingTypeLib", E_POINTER);
        return std::make_shared<Win32TypeLibrary>(library);
    }

  private:
    Held<ITypeInfo> info_;
};

}  // namespace

std::shared_ptr<TypeInfo> adopt_type_info(ITypeInfo* info) {
    // Ownership of info passes to the Held inside Win32TypeInfo.
    return std::make_shared<Win32TypeInfo>(info);
}

}  // namespace platform::com::win32
