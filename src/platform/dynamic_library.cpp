/*
 * Builds the checked export lookup on top of the platform's find_export, turning a missing symbol
 * into an AttributeLookupError that names both the function and the library.
 */
#include "platform/dynamic_library.hpp"

#include "errors/error_kinds.hpp"

namespace platform {

void* require_export(LibraryHandle library, const std::string& library_name,
                     const std::string& name) {
    void* address = find_export(library, name);
    if (address == nullptr)
        throw errors::AttributeLookupError("function '" + name + "' not found in library '" +
                                           library_name + "'");
    return address;
}

}  // namespace platform
