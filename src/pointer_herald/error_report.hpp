// The report of an error that ends the program.
#pragma once

#include <exception>
#include <ostream>

namespace pointer_herald {

// Writes a description of the exception in flight (and its call trace, where
// one was captured) to `out`. Call from inside a catch block.
void report_current_exception(std::ostream& out);

}  // namespace pointer_herald
