// The speech library's one-time initialisation.
#pragma once

namespace vox_relay {

// Runs once, before the library's first operation: it settles the path
// component first (hostkit::paths::initialise, which on Windows loads the
// shell-folder lookup). The back-end registry runs it before it lists a
// back-end, and the client-library lookup before it looks, so it has run
// before any back-end is constructed. Later calls do nothing; an error leaves
// it (start-up ends there) and the next call tries again.
void initialise();

}  // namespace vox_relay
