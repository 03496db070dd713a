// The word size a Windows library (a PE image) is built for, read from its
// header, so that a failed load can say when a library suits the other word
// size. The file is only read, never loaded.
#pragma once

#include <optional>
#include <string>

namespace platform {

// 32 or 64 for a PE image (DLL or EXE) at `path` (UTF-8) built for x86, x64,
// 32-bit ARM or ARM64; nothing for a file that is no such image or cannot be read.
std::optional<int> library_word_size(const std::string& path);

// 32 or 64: the word size of the running program.
constexpr int program_word_size() { return static_cast<int>(sizeof(void*) * 8); }

}  // namespace platform
