/*
 * Checks that errors record a call trace and that it reads as plain function names. A probe
 * function throws a RuntimeError; describe_call_trace turns the recorded frames into names, from
 * the raising function out to main, and drops frames it cannot name. readable_function_name
 * demangles a symbol to a name without its parameter list. The last test checks that the error
 * report adds a trace heading for such an error and not for a standard exception.
 */
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

#include "errors/call_trace.hpp"
#include "errors/error_kinds.hpp"
#include "pointer_herald/error_report.hpp"

// Of external linkage and never inlined, so that every system's symbol tables
// name it.
namespace trace_probe {

// Throwing only when depth is positive, with the empty asm after it, keeps a real frame of this
// function on the stack when the exception is raised.
[[gnu::noinline]] void raise_from_named_function(int depth) {
    if (depth > 0) throw errors::RuntimeError("raised " + std::to_string(depth) + " deep");
    // Keeps the call above from becoming a jump.
    asm volatile("");
}

}  // namespace trace_probe

namespace {

// Raises one level deep and returns the described trace of the caught error; if nothing is thrown,
// the test fails and the list is empty.
std::vector<std::string> trace_of_raise() {
    try {
        trace_probe::raise_from_named_function(1);
    } catch (const errors::Error& error) {
        return errors::describe_call_trace(error.call_trace());
    }
    ADD_FAILURE() << "nothing was raised";
    return {};
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

TEST(CallTrace, NamesTheRaisingFunctionFirstAndEndsAtMain) {
    const auto lines = trace_of_raise();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "trace_probe::raise_from_named_function") << joined(lines);
    EXPECT_EQ(lines.back(), "main") << joined(lines);
    // Names only: no addresses, offsets, modules or unknown frames.
    const std::regex not_a_name(R"(0x|^\?|^$|\+|\.exe|\.dll|\.so|^\[|^[0-9a-fA-F]+$)");
    // Every line must be a bare name: no address, offset, module file or placeholder for an
    // unknown frame.
    for (const auto& line : lines) EXPECT_FALSE(std::regex_search(line, not_a_name)) << line;
}

TEST(CallTrace, FramesWithoutNamesAreLeftOut) {
    // An address one past a static int and the small address 64 are not expected to resolve to any
    // function, so both frames are dropped and nothing remains.
    static const int data = 0;
    const std::vector<void*> unnamed = {const_cast<int*>(&data) + 1,
                                        reinterpret_cast<void*>(std::uintptr_t{64})};
    EXPECT_TRUE(errors::describe_call_trace(unnamed).empty());
}

// Each case shows what the name keeps: no parameters, no const or & qualifier, no clone suffix,
// but a template's return type stays. A C name and an invalid mangling come back unchanged.
TEST(CallTrace, ReadableNamesAreDemangledWithoutParameters) {
    const struct {
        const char* symbol;
        const char* name;
    } cases[] = {
        {"_ZN11trace_probe25raise_from_named_functionEi", "trace_probe::raise_from_named_function"},
        {"_ZNK3foo3barEv", "foo::bar"},                // const member
        {"_ZNR3foo3bazEv", "foo::baz"},                // &-qualified member
        {"_ZN3foo3barEv.cold", "foo::bar"},            // a compiler's clone
        {"_Z1fSt8functionIFviEE", "f"},                // parentheses inside the parameters
        {"_ZN3fooclEv", "foo::operator()"},            // a call operator
        {"_ZN3foo3barIiEEvT_", "void foo::bar<int>"},  // a template's return type stays
        {"main", "main"},                              // a C name
        {"_Zgarbage", "_Zgarbage"},                    // no valid mangling
    };
    for (const auto& c : cases) EXPECT_EQ(errors::readable_function_name(c.symbol), c.name);
}

TEST(ErrorReport, TraceHeadingOnlyWithNamedFrames) {
    std::ostringstream with_trace;
    try {
        trace_probe::raise_from_named_function(2);
    } catch (...) {
        pointer_herald::report_current_exception(with_trace);
    }
    // rfind with position 0 is a prefix test: the report must begin with the message, the heading
    // and the raising function, and more frames may follow.
    EXPECT_EQ(with_trace.str().rfind("pointer_herald: RuntimeError: raised 2 deep\n"
                                     "Call trace, innermost first:\n"
                                     "  trace_probe::raise_from_named_function\n",
                                     0),
              0u)
        << with_trace.str();

    std::ostringstream without_trace;
    try {
        throw std::runtime_error("plain");
    } catch (...) {
        pointer_herald::report_current_exception(without_trace);
    }
    // A standard exception is reported as a plain "error" with its message, with no trace heading.
    EXPECT_EQ(without_trace.str(), "pointer_herald: error: plain\n");
}

}  // namespace
