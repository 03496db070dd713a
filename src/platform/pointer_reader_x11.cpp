/*
 * Reads the pointer through Xlib. The constructor opens the default display and keeps its default
 * root window, read asks for the pointer's position relative to that root, and the destructor
 * closes the display. A constructor that cannot open a display throws, so a reader that exists
 * always has one.
 */
#include <X11/Xlib.h>

#include <cstdlib>

#include "errors/error_kinds.hpp"
#include "platform/pointer_reader.hpp"

namespace platform {

struct PointerReader::State {
    Display* display = nullptr;
    Window root = 0;
};

PointerReader::PointerReader() : state_(std::make_unique<State>()) {
    state_->display = ::XOpenDisplay(nullptr);
    if (state_->display == nullptr) {
        const char* name = std::getenv("DISPLAY");
        // The message names the DISPLAY variable's value, or shows empty quotes when the variable
        // is unset.
        throw errors::OSError(std::string("cannot open the X display '") +
                              (name != nullptr ? name : "") +
                              "': the pointer cannot be read without one");
    }
    state_->root = DefaultRootWindow(state_->display);
}

PointerReader::~PointerReader() {
    if (state_->display != nullptr) ::XCloseDisplay(state_->display);
}

std::optional<PointerPosition> PointerReader::read() {
    Window root_return = 0;
    Window child_return = 0;
    int root_x = 0;
    int root_y = 0;
    int window_x = 0;
    int window_y = 0;
    unsigned int mask = 0;
    // False when the pointer is on another screen than this root window.
    if (!::XQueryPointer(state_->display, state_->root, &root_return, &child_return, &root_x,
                         &root_y, &window_x, &window_y, &mask))
        return std::nullopt;
    return PointerPosition{root_x, root_y};
}

}  // namespace platform
