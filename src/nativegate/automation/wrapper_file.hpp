// The generated wrapper file of one type library, as it lies in the COM
// wrapper cache: a text file describing the library's dispatch interfaces
// (member names, DISPIDs, invoke kinds, argument counts).
//
//   nativegate-automation-wrapper 1
//   library <GUID> <LCID> <major> <minor> <name>
//   interface <IID> <member count> <name>
//   member <DISPID> <method|get|put|putref> <params> <optional> <result IID or -> <name>
//   ...
//   end <interface count>
#pragma once

#include <filesystem>
#include <string>

#include "platform/com_runtime.hpp"

namespace nativegate::automation {

std::string wrapper_text(const platform::com::LibraryDescription& library);

// Reads a wrapper back. Throws errors::AttributeLookupError, naming `source`,
// when the text is damaged: unparsable, truncated, or naming members that do
// not fit together (a member twice, more optional arguments than arguments).
platform::com::LibraryDescription parse_wrapper(const std::string& text, const std::string& source);

// Writes the wrapper file whole: into a file beside it, then renamed over it,
// so that no reader ever sees half a file. Throws errors::OSError.
void write_wrapper_file(const std::filesystem::path& file,
                        const platform::com::LibraryDescription& library);
// Throws errors::AttributeLookupError when the file is damaged or cannot be
// read (opened, or read to its end): a wrapper the client cannot read is as
// useless as a damaged one, and is healed the same way.
platform::com::LibraryDescription read_wrapper_file(const std::filesystem::path& file);

}  // namespace nativegate::automation
