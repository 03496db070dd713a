/*
 * Gives set_dll_directory its no-op form for systems that have no DLL search directory.
 */
#include "platform/dll_directory.hpp"

namespace platform {

void set_dll_directory(const std::string&) {}

}  // namespace platform
