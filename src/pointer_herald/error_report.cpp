/*
 * Rethrows the exception in flight to learn its kind and writes a report after the program prefix.
 * An errors::Error gives its kind, its message and its call trace; Interrupted, other
 * std::exceptions and anything else get fixed text. Called outside a catch block, the bare rethrow
 * calls std::terminate.
 */
#include "pointer_herald/error_report.hpp"

#include "errors/call_trace.hpp"
#include "errors/error_kinds.hpp"

namespace pointer_herald {

void report_current_exception(std::ostream& out) {
    out << "pointer_herald: ";
    try {
        throw;
    } catch (const errors::Error& error) {
        out << error.kind();
        // An empty message leaves just the kind, with no trailing colon.
        if (*error.what() != '\0') out << ": " << error.what();
        out << '\n';
        const auto lines = errors::describe_call_trace(error.call_trace());
        if (!lines.empty()) {
            out << "Call trace, innermost first:\n";
            for (const auto& line : lines) out << "  " << line << '\n';
        }
    } catch (const errors::Interrupted&) {
        out << "interrupted by Ctrl+C during start-up\n";
    } catch (const std::exception& error) {
        out << "error: " << error.what() << '\n';
    } catch (...) {
        out << "unknown error\n";
    }
    out.flush();
}

}  // namespace pointer_herald
