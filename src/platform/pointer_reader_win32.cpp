#include <windows.h>

#include "platform/pointer_reader.hpp"

namespace platform {

struct PointerReader::State {};

PointerReader::PointerReader() = default;
PointerReader::~PointerReader() = default;

std::optional<PointerPosition> PointerReader::read() {
    POINT point{};
    if (!::GetCursorPos(&point)) return std::nullopt;
    return PointerPosition{static_cast<std::int32_t>(point.x), static_cast<std::int32_t>(point.y)};
}

}  // namespace platform
