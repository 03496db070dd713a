#include "nativegate/native_library.hpp"

#include <list>
#include <utility>

#include "errors/error_kinds.hpp"
#include "unicode/utf_conversion.hpp"

namespace nativegate {
namespace {

// Keeps converted strings alive for the duration of one call.
class CallBuffers {
  public:
    std::intptr_t wide(const std::string& text) {
        wide_.push_back(unicode::utf8_to_utf16(text));
        return reinterpret_cast<std::intptr_t>(wide_.back().c_str());
    }
    std::intptr_t bytes(const std::string& data) {
        bytes_.push_back(data);
        return reinterpret_cast<std::intptr_t>(bytes_.back().c_str());
    }

  private:
    std::list<std::u16string> wide_;
    std::list<std::string> bytes_;
};

const char* kind_of(const Arg& arg) {
    switch (arg.index()) {
        case 0:
            return "text";
        case 1:
            return "byte string";
        case 2:
            return "integer";
        default:
            return "truth value";
    }
}

std::intptr_t convert_default(const Arg& arg, CallBuffers& buffers) {
    if (const auto* text = std::get_if<std::string>(&arg)) return buffers.wide(*text);
    if (const auto* bytes = std::get_if<Bytes>(&arg)) return buffers.bytes(bytes->data);
    if (const auto* number = std::get_if<int>(&arg)) return *number;
    return std::get<bool>(arg) ? 1 : 0;
}

std::intptr_t convert_declared(const Arg& arg, ArgType type, std::size_t position,
                               CallBuffers& buffers) {
    const auto mismatch = [&](const char* expected) {
        return errors::TypeError("argument " + std::to_string(position + 1) + ": expected " +
                                 expected + ", got " + kind_of(arg));
    };
    switch (type) {
        case ArgType::WideString:
            if (const auto* text = std::get_if<std::string>(&arg)) return buffers.wide(*text);
            throw mismatch("a text");
        case ArgType::ByteString:
            if (const auto* bytes = std::get_if<Bytes>(&arg)) return buffers.bytes(bytes->data);
            throw mismatch("a byte string");
        case ArgType::CInt:
            if (const auto* number = std::get_if<int>(&arg)) return *number;
            if (const auto* flag = std::get_if<bool>(&arg)) return *flag ? 1 : 0;
            throw mismatch("an integer");
    }
    throw mismatch("a known argument type");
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
    lookup(name);
    argtypes_[name] = std::move(types);
}

int NativeLibrary::call(const std::string& name, const std::vector<Arg>& args) {
    void* function = lookup(name);
    CallBuffers buffers;
    std::vector<std::intptr_t> words;
    words.reserve(args.size());
    const auto declared = argtypes_.find(name);
    if (declared == argtypes_.end()) {
        for (const Arg& arg : args) words.push_back(convert_default(arg, buffers));
    } else {
        const std::vector<ArgType>& types = declared->second;
        if (args.size() != types.size())
            throw errors::TypeError("'" + name + "' takes " + std::to_string(types.size()) +
                                    " arguments (" + std::to_string(args.size()) + " given)");
        for (std::size_t i = 0; i < args.size(); ++i)
            words.push_back(convert_declared(args[i], types[i], i, buffers));
    }
    return platform::call_native(function, convention_, words);
}

}  // namespace nativegate
