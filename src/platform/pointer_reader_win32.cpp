/*
 * Reads the pointer through GetCursorPos. The reader holds no state, so construction and
 * destruction do nothing and each read is one query.
 */
#include "platform/pointer_reader_win32.hpp"

namespace platform {

std::optional<PointerPosition> cursor_position(CursorQuery query) {
    POINT point{};
    if (!query(&point)) return std::nullopt;
    return PointerPosition{static_cast<std::int32_t>(point.x), static_cast<std::int32_t>(point.y)};
}

struct PointerReader::State {};

PointerReader::PointerReader() = default;
PointerReader::~PointerReader() = default;

std::optional<PointerPosition> PointerReader::read() { return cursor_position(::GetCursorPos); }

}  // namespace platform
