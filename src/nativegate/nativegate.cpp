/*
 * Turns a library base name into an absolute file path for the running system and word size, then
 * loads it through that system's row of the types table. The table is built once, at first use.
 * Every path, extension, calling convention and loader choice goes through running_type, which
 * looks up platform::os_name in the table and throws KeyError for a system that has no row.
 * load_library runs find_library_path and then _do_load, and turns a null result into
 * LibraryLoadError.
 */
#include "nativegate/nativegate.hpp"

#include <filesystem>

#include "nativegate/library_loader.hpp"
#include "platform/os_name.hpp"
#include "platform/utf8_path.hpp"

namespace nativegate {
namespace {

using platform::path_from_utf8;
using platform::utf8_of;

// The accessor is called on each load, not when the table is built, and only the mode of the
// further arguments reaches the loader.
Loader loading_through(LibraryLoader& (*loader)()) {
    return [loader](const std::string& file, const LoadArguments& further) {
        return loader().load(file, further.mode);
    };
}

const LibraryType& running_type() { return library_type(platform::os_name()); }

// A text between single quotes with each backslash doubled.
std::string quoted(const std::string& text) {
    // Example: a\b becomes 'a\\b'.
    std::string result = "'";
    for (const char c : text) {
        if (c == '\\') result += '\\';
        result += c;
    }
    return result + "'";
}

}  // namespace

const TypesTable& TYPES() {
    static const TypesTable table = [] {
        TypesTable types = {
            {"Linux", {loading_through(c_loader), CallingConvention::C, "lib", ".so"}},
            {"Darwin", {loading_through(c_loader), CallingConvention::C, "lib", ".dylib"}},
        };
        // The Windows row exists only when running on Windows, so library_type("Windows") throws
        // KeyError on other systems.
        if (platform::os_name() == "Windows")
            types.push_back(
                {"Windows",
                 {loading_through(standard_loader), CallingConvention::Standard, "", ".dll"}});
        return types;
    }();
    return table;
}

const LibraryType& library_type(std::string_view os) {
    for (const auto& [name, type] : TYPES())
        if (name == os) return type;
    throw errors::KeyError("'" + std::string(os) + "'");
}

std::shared_ptr<NativeLibrary> load_library(const std::string& library, const std::string& x86_path,
                                            const std::string& x64_path,
                                            const LoadArguments& further) {
    const std::string path = find_library_path(library, x86_path, x64_path);
    auto loaded = _do_load(path, further);
    // A null result from the loader, rather than an exception, becomes LibraryLoadError quoting
    // both the base name and the computed path.
    if (!loaded)
        throw LibraryLoadError("unable to load " + quoted(library) +
                               ". Provided library path: " + quoted(path));
    return loaded;
}

std::shared_ptr<NativeLibrary> _do_load(const std::string& file, const LoadArguments& further) {
    return running_type().loader(file, further);
}

std::string find_library_path(const std::string& libname, const std::string& x86_path,
                              const std::string& x64_path) {
    const LibraryType& type = running_type();
    // Any architecture text other than "64bit" picks x86_path.
    const std::string& folder =
        std::string_view(platform::process_architecture()) == "64bit" ? x64_path : x86_path;
    const std::string joined =
        utf8_of(path_from_utf8(folder) / path_from_utf8(type.prefix + libname));
    // The extension is appended as text, not as a path suffix: folder lib, prefix lib and name
    // foo.1 give lib/libfoo.1, then lib/libfoo.1.so, made absolute against the current folder and
    // normalised.
    const std::filesystem::path file = path_from_utf8(joined + get_library_extension());
    return utf8_of(std::filesystem::absolute(file).lexically_normal());
}

CallingConvention get_functype() { return running_type().functype; }

const std::string& get_library_extension() { return running_type().extension; }

}  // namespace nativegate
