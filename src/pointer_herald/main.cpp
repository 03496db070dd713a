// pointer_herald: speaks the mouse pointer's position each time it changes.
#include <sstream>

#include "platform/standard_error.hpp"
#include "pointer_herald/announcer.hpp"
#include "pointer_herald/error_report.hpp"

int main() {
    try {
        return pointer_herald::run_announcer();
    } catch (...) {
        std::ostringstream report;
        pointer_herald::report_current_exception(report);
        platform::write_standard_error(report.str());
        return 1;
    }
}
