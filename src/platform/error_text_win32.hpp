// The text of a Windows error code, for the messages of errors::OSError.
// Windows builds only; every Win32 failure the program reports is worded here.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace platform {

// "[WinError <code>] <the system's text for code>", on one line. The system's
// inserts %1, %2, ... are filled with `inserts` (UTF-8) in order, for example
// the path of the file an error 193 is about; an insert with no value given
// stays as it is written.
std::string windows_error_text(unsigned long code,
                               std::initializer_list<std::string_view> inserts = {});

}  // namespace platform
