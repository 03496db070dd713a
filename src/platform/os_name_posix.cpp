/*
 * Returns uname's system name, or empty text when uname fails.
 */
#include <sys/utsname.h>

#include "platform/os_name.hpp"

namespace platform {

std::string os_name() {
    struct utsname names {};
    if (::uname(&names) != 0) return {};
    return names.sysname;
}

}  // namespace platform
