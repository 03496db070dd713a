// The Windows pointer reader's call into the system, open to a stand-in.
#pragma once

#include <windows.h>

#include <optional>

#include "platform/pointer_reader.hpp"

namespace platform {

// GetCursorPos, or a function of the same kind.
using CursorQuery = BOOL(WINAPI*)(LPPOINT);

// The position `query` fills in, its POINT's x and y as they are, or nothing
// when it fails.
std::optional<PointerPosition> cursor_position(CursorQuery query);

}  // namespace platform
