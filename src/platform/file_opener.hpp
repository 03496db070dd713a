// Opening a file with the application the system associates with it.
#pragma once

#include <string>

namespace platform {

// Starts the application for the file `path` (UTF-8) and returns without
// waiting for it. On Windows the shell's default action for the file, as a
// double-click in the file manager; elsewhere the program "open" from the
// search path, started directly (no command shell) with `path` as its one
// argument and the standard streams of this process. Nothing is left to wait
// for: a finished "open" leaves no zombie process. Throws errors::OSError
// when the start fails (no associated application, a missing file, no "open").
void open_with_associated_application(const std::string& path);

}  // namespace platform
