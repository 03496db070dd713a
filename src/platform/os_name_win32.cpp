/*
 * Names the system with the constant "Windows" and asks the system nothing.
 */
#include "platform/os_name.hpp"

namespace platform {

std::string os_name() { return "Windows"; }

}  // namespace platform
