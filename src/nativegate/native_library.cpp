/*
 * Calls exports of a loaded native library by name, turning each Arg into one machine word.
 * Without declared types, pass_by_default gives each kind one fixed conversion. With types from
 * set_argtypes, pass_declared looks each one up in kDeclaredKinds and rejects arguments its
 * conversion does not take. CallBuffers owns converted strings until the call returns, and a
 * registered result checker may replace the export's int result.
 */
#include "nativegate/native_library.hpp"

#include <iterator>
#include <list>
#include <optional>
#include <utility>

#include "errors/error_kinds.hpp"
#include "unicode/utf_conversion.hpp"

namespace nativegate {
namespace {

using Word = std::intptr_t;

// Keeps converted strings alive for the duration of one call.
class CallBuffers {
  public:
    // Each string sits in a std::list node, which never moves when later nodes are added, so a
    // pointer handed out earlier stays valid until the buffers are destroyed at the end of the
    // call.
    Word wide(const std::string& text) {
        wide_.push_back(unicode::utf8_to_utf16(text));
        return reinterpret_cast<Word>(wide_.back().c_str());
    }
    Word bytes(const std::string& data) {
        bytes_.push_back(data);
        return reinterpret_cast<Word>(bytes_.back().c_str());
    }

  private:
    std::list<std::u16string> wide_;
    std::list<std::string> bytes_;
};

// The name of each kind of argument in messages, in the order of Arg's alternatives.
constexpr const char* kArgKindNames[] = {
    "text",   "byte string",          "integer", "truth value", "unsigned 32-bit integer",
    "handle", "wide-character buffer"};
// The assertion checks only the count; the order must still follow Arg's alternatives by hand,
// because pass_declared indexes this table with arg.index().
static_assert(std::size(kArgKindNames) == std::variant_size_v<Arg>);

// Goes through uintptr_t so a uint32 or a handle widens without sign extension, e.g. 0xFFFFFFFF
// becomes 4294967295 in a 64-bit word, whereas an int of -1 passes with all bits set.
Word unsigned_word(std::uintptr_t value) { return static_cast<Word>(value); }

template <typename... Ways>
struct Overloaded : Ways... {
    using Ways::operator()...;
};
template <typename... Ways>
Overloaded(Ways...) -> Overloaded<Ways...>;

// How an argument travels when its export declares no types: every kind has one way.
Word pass_by_default(const Arg& arg, CallBuffers& buffers) {
    return std::visit(
        Overloaded{
            [&](const std::string& text) { return buffers.wide(text); },
            [&](const Bytes& bytes) { return buffers.bytes(bytes.data); },
            [](int number) -> Word { return number; },
            [](bool flag) -> Word { return flag ? 1 : 0; },
            [](std::uint32_t number) { return unsigned_word(number); },
            [](Handle handle) { return unsigned_word(handle.value); },
            [](const WideBuffer& buffer) { return reinterpret_cast<Word>(buffer.units.data()); },
        },
        arg);
}

using Conversion = std::optional<Word> (*)(const Arg&, CallBuffers&);

// A declared argument type: what it accepts, as messages say it, and how it
// converts an argument; the conversion answers nothing for one it does not take.
struct DeclaredKind {
    ArgType type;
    const char* expected;
    Conversion convert;
};

constexpr DeclaredKind kDeclaredKinds[] = {
    {ArgType::WideString, "a text or a wide-character buffer",
     [](const Arg& arg, CallBuffers& buffers) -> std::optional<Word> {
         if (const auto* text = std::get_if<std::string>(&arg)) return buffers.wide(*text);
         if (const auto* buffer = std::get_if<WideBuffer>(&arg))
             return reinterpret_cast<Word>(buffer->units.data());
         return std::nullopt;
     }},
    {ArgType::ByteString, "a byte string",
     [](const Arg& arg, CallBuffers& buffers) -> std::optional<Word> {
         if (const auto* bytes = std::get_if<Bytes>(&arg)) return buffers.bytes(bytes->data);
         return std::nullopt;
     }},
    {ArgType::CInt, "an integer",
     [](const Arg& arg, CallBuffers&) -> std::optional<Word> {
         // A truth value is also accepted here, as 1 or 0.
         if (const auto* number = std::get_if<int>(&arg)) return *number;
         if (const auto* flag = std::get_if<bool>(&arg)) return *flag ? 1 : 0;
         return std::nullopt;
     }},
    {ArgType::Handle, "a handle or an integer",
     [](const Arg& arg, CallBuffers&) -> std::optional<Word> {
         if (const auto* handle = std::get_if<Handle>(&arg)) return unsigned_word(handle->value);
         if (const auto* number = std::get_if<int>(&arg)) return *number;
         return std::nullopt;
     }},
    {ArgType::UInt32, "an unsigned 32-bit integer",
     [](const Arg& arg, CallBuffers&) -> std::optional<Word> {
         if (const auto* number = std::get_if<std::uint32_t>(&arg)) return unsigned_word(*number);
         // Only a non-negative int is taken as UInt32, so -1 is rejected and does not become
         // 0xFFFFFFFF.
         if (const auto* number = std::get_if<int>(&arg); number != nullptr && *number >= 0)
             return *number;
         return std::nullopt;
     }},
};

// A type missing from the table throws TypeError naming its numeric value.
const DeclaredKind& declared_kind(ArgType type) {
    for (const DeclaredKind& kind : kDeclaredKinds)
        if (kind.type == type) return kind;
    throw errors::TypeError("unknown argument type " + std::to_string(static_cast<int>(type)));
}

Word pass_declared(const Arg& arg, ArgType type, std::size_t position, CallBuffers& buffers) {
    const DeclaredKind& kind = declared_kind(type);
    if (const auto word = kind.convert(arg, buffers)) return *word;
    // The position is shown from 1: an int of -5 in the second place of a UInt32 slot gives
    // "argument 2: expected an unsigned 32-bit integer, got integer".
    throw errors::TypeError("argument " + std::to_string(position + 1) + ": expected " +
                            kind.expected + ", got " + kArgKindNames[arg.index()]);
}

}  // namespace

NativeLibrary::NativeLibrary(std::string path, platform::LibraryHandle handle,
                             CallingConvention convention)
    : path_(std::move(path)), handle_(handle), convention_(convention) {}

bool NativeLibrary::has_export(const std::string& name) const {
    return platform::find_export(handle_, name) != nullptr;
}

void* NativeLibrary::lookup(const std::string& name) const {
    return platform::require_export(handle_, path_, name);
}

void NativeLibrary::set_argtypes(const std::string& name, std::vector<ArgType> types) {
    // lookup runs before the map changes, so a failing lookup leaves previously attached types in
    // place.
    lookup(name);
    argtypes_[name] = std::move(types);
}

void NativeLibrary::set_result_checker(const std::string& name, ResultChecker checker) {
    lookup(name);
    // An empty checker erases the entry, so later calls return the raw result again.
    if (checker)
        result_checkers_[name] = std::move(checker);
    else
        result_checkers_.erase(name);
}

int NativeLibrary::call(const std::string& name, const std::vector<Arg>& args) {
    // The export is looked up before any argument is converted.
    void* function = lookup(name);
    // buffers lives until call_native returns, which keeps every pointer in words valid for the
    // whole call.
    CallBuffers buffers;
    std::vector<Word> words;
    words.reserve(args.size());
    const auto declared = argtypes_.find(name);
    if (declared == argtypes_.end()) {
        for (const Arg& arg : args) words.push_back(pass_by_default(arg, buffers));
    } else {
        const std::vector<ArgType>& types = declared->second;
        // With declared types the argument count must match exactly; without them any number of
        // arguments passes.
        if (args.size() != types.size())
            throw errors::TypeError("'" + name + "' takes " + std::to_string(types.size()) +
                                    " arguments (" + std::to_string(args.size()) + " given)");
        for (std::size_t i = 0; i < args.size(); ++i)
            words.push_back(pass_declared(args[i], types[i], i, buffers));
    }
    const int result = platform::call_native(function, convention_, words);
    const auto checker = result_checkers_.find(name);
    return checker == result_checkers_.end() ? result : checker->second(result);
}

}  // namespace nativegate
