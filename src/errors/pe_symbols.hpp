// The function symbols of a PE image (an .exe or .dll file), read from its
// COFF symbol table. MinGW-w64 keeps that table in every image it links,
// unless the image is stripped; it names each function, static ones too.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <vector>

namespace errors {

class PeSymbols {
  public:
    // Reads the symbols of the image in `image`; none when it is no PE image
    // or has no symbol table.
    explicit PeSymbols(std::istream& image);

    // The symbol of the function that holds the code at `rva` (an address
    // relative to the image's base), as the table spells it, or nothing.
    std::optional<std::string> function_at(std::uint32_t rva) const;

  private:
    struct Function {
        std::uint32_t rva;          // start of the function
        std::uint32_t section_end;  // end of the section that holds it
        std::string name;
    };
    std::vector<Function> functions_;  // by rva
};

}  // namespace errors
