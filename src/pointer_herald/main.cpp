// pointer_herald: speaks the mouse pointer's position each time it changes.
#include <iostream>

#include "pointer_herald/announcer.hpp"
#include "pointer_herald/error_report.hpp"

int main() {
    try {
        return pointer_herald::run_announcer();
    } catch (...) {
        pointer_herald::report_current_exception(std::cerr);
        return 1;
    }
}
