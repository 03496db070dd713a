/*
 * Windows has no SIGPIPE, so the function is empty.
 */
#include "platform/broken_pipe.hpp"

namespace platform {

void ignore_broken_pipes() {}

}  // namespace platform
