// The announcer: start-up, the polling loop and the orderly stop.
#pragma once

namespace pointer_herald {

// Runs the announcer until Ctrl+C. Returns the process's exit status: 0 after
// Ctrl+C in the polling loop. Every other error, Ctrl+C during start-up
// included, leaves this function.
int run_announcer();

}  // namespace pointer_herald
