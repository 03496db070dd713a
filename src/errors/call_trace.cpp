#include "errors/call_trace.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string_view>

namespace errors {
namespace {

std::string demangled(const std::string& symbol) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status), &std::free);
    return status == 0 && name ? std::string(name.get()) : symbol;
}

bool remove_suffix(std::string& text, std::string_view suffix) {
    if (!text.ends_with(suffix)) return false;
    text.erase(text.size() - suffix.size());
    return true;
}

// Drops " [clone .cold]" and the like, then " const", " &", ... and then the
// parameter list: the last parenthesised group, found by balancing brackets
// from the end, so that "f(std::function<void (int)>)" loses all of it.
std::string without_parameters(std::string name) {
    while (name.ends_with("]")) {
        const std::size_t clone = name.rfind(" [clone ");
        if (clone == std::string::npos) break;
        name.erase(clone);
    }
    while (remove_suffix(name, " const") || remove_suffix(name, " volatile") ||
           remove_suffix(name, " &&") || remove_suffix(name, " &")) {
    }
    if (!name.ends_with(")")) return name;
    int depth = 0;
    for (std::size_t i = name.size(); i-- > 0;) {
        if (name[i] == ')') ++depth;
        if (name[i] == '(' && --depth == 0) return i > 0 ? name.substr(0, i) : name;
    }
    return name;
}

}  // namespace

std::string readable_function_name(const std::string& symbol) {
    if (!symbol.starts_with("_Z")) return symbol;
    return without_parameters(demangled(symbol));
}

std::vector<std::string> describe_call_trace(const std::vector<void*>& trace) {
    std::vector<std::string> lines;
    for (const void* address : trace) {
        // A return address can sit just past its call, at the start of the
        // next function when the call never returns: look one byte back.
        const auto symbol = symbol_at(static_cast<const char*>(address) - 1);
        if (!symbol || symbol->empty()) continue;
        std::string name = readable_function_name(*symbol);
        // The error's own construction is no part of where it was raised.
        if (lines.empty() && name.starts_with("errors::")) continue;
        lines.push_back(name);
        // Below main lies only the C runtime's start-up.
        if (name == "main") break;
    }
    return lines;
}

}  // namespace errors
