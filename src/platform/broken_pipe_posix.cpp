/*
 * Ignores SIGPIPE process-wide, so such writes return EPIPE.
 */
#include <signal.h>

#include "platform/broken_pipe.hpp"

namespace platform {

void ignore_broken_pipes() { ::signal(SIGPIPE, SIG_IGN); }

}  // namespace platform
