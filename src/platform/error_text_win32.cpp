#include "platform/error_text_win32.hpp"

#include <windows.h>

#include <cctype>
#include <vector>

#include "unicode/utf_conversion.hpp"

namespace platform {
namespace {

// The system's message for `code` in the user's language, inserts untouched.
// FormatMessageW is never handed the inserts itself: it would read as many as
// the text names, whether or not they were given.
std::string system_message(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text;
    if (length > 0 && buffer != nullptr)
        text = unicode::utf16_to_utf8(
            std::u16string_view(reinterpret_cast<const char16_t*>(buffer), length));
    if (buffer != nullptr) ::LocalFree(buffer);
    return text;
}

// Fills the inserts of a message text: %1 to %99 (with an optional !format!
// after the number), %% for a per cent sign, and %n, %r, %t and line breaks
// as spaces, so that the message stays one line.
std::string fill_inserts(const std::string& text, const std::vector<std::string_view>& inserts) {
    std::string out;
    // A line break of the text becomes one space, however it is written.
    const auto space = [&out] {
        if (!out.empty() && out.back() != ' ') out += ' ';
    };
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '\r' || c == '\n' || c == '\t') {
            space();
            ++i;
            continue;
        }
        if (c != '%' || i + 1 >= text.size()) {
            out += c;
            ++i;
            continue;
        }
        const char next = text[i + 1];
        if (next == '%') {
            out += '%';
            i += 2;
        } else if (next == 'n' || next == 'r' || next == 't') {
            space();
            i += 2;
        } else if (std::isdigit(static_cast<unsigned char>(next)) && next != '0') {
            std::size_t end = i + 2;
            if (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
            std::size_t after = end;
            if (after < text.size() && text[after] == '!') {
                const std::size_t close = text.find('!', after + 1);
                if (close != std::string::npos) after = close + 1;
            }
            const std::size_t number = std::stoul(text.substr(i + 1, end - i - 1));
            if (number <= inserts.size())
                out += inserts[number - 1];
            else
                out.append(text, i, after - i);
            i = after;
        } else {
            out += c;
            ++i;
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

}  // namespace

std::string windows_error_text(unsigned long code,
                               std::initializer_list<std::string_view> inserts) {
    std::string text = fill_inserts(system_message(code), inserts);
    if (text.empty()) text = "no description of this error is available";
    return "[WinError " + std::to_string(code) + "] " + text;
}

}  // namespace platform
