#include <windows.h>

#include <vector>

#include "errors/error_kinds.hpp"
#include "platform/home_folder.hpp"
#include "unicode/utf_conversion.hpp"

namespace platform {

std::string home_folder() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = ::GetEnvironmentVariableW(L"USERPROFILE", buffer.data(),
                                                       static_cast<DWORD>(buffer.size()));
        if (length == 0) throw errors::OSError("the current user has no home folder");
        if (length < buffer.size())
            return unicode::utf16_to_utf8(
                std::u16string(reinterpret_cast<const char16_t*>(buffer.data()), length));
        buffer.resize(length);
    }
}

}  // namespace platform
