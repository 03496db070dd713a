// Writes to a pipe or socket whose reading end has closed.
#pragma once

namespace platform {

// Makes such a write fail with an error (EPIPE) instead of ending the process
// with SIGPIPE, for the whole run. A program that talks to a server over a
// socket calls it once at start-up, before it connects. Windows has no such
// signal: there the call does nothing.
void ignore_broken_pipes();

}  // namespace platform
