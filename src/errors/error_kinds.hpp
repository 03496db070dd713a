// The error kinds of the whole program.
//
// Every ordinary error derives from errors::Error, itself a std::runtime_error,
// and records the call trace of the place it was raised. The interrupt raised
// by Ctrl+C is deliberately not an ordinary error: it derives from nothing, so
// `catch (const std::exception&)` lets it through while `catch (...)` takes it.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace errors {

class Error : public std::runtime_error {
  public:
    explicit Error(const std::string& message = {});
    // Short name of the kind, used when an error is reported.
    virtual const char* kind() const noexcept { return "Error"; }
    // Return addresses captured where the error was constructed, innermost first.
    const std::vector<void*>& call_trace() const noexcept { return trace_; }

  private:
    std::vector<void*> trace_;
};

#define ERRORS_DECLARE_KIND(Name, Base)                              \
    class Name : public Base {                                       \
      public:                                                        \
        using Base::Base;                                            \
        const char* kind() const noexcept override { return #Name; } \
    }

ERRORS_DECLARE_KIND(OSError, Error);
ERRORS_DECLARE_KIND(AttributeLookupError, Error);
ERRORS_DECLARE_KIND(TypeError, Error);
ERRORS_DECLARE_KIND(KeyError, Error);
ERRORS_DECLARE_KIND(IndexError, Error);
ERRORS_DECLARE_KIND(RuntimeError, Error);

#undef ERRORS_DECLARE_KIND

// The failure of a COM operation; `hresult` is empty when no COM call failed
// (for example when none of a list of class names yields an object).
class ComError : public Error {
  public:
    explicit ComError(const std::string& message, std::optional<long> hresult = std::nullopt)
        : Error(message), hresult_(hresult) {}
    const char* kind() const noexcept override { return "ComError"; }
    std::optional<long> hresult() const noexcept { return hresult_; }

  private:
    std::optional<long> hresult_;
};

// Raised on the main thread when the user presses Ctrl+C.
struct Interrupted {};

}  // namespace errors
