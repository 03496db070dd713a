/*
 * Checks the text format of automation wrappers. `wrapper_text` writes a library description, and
 * `parse_wrapper` reads it back, given a source name. `write_wrapper_file` and `read_wrapper_file`
 * do the same through a file. Every round trip must compare equal to the scripted library, and the
 * written form is pinned line by line. Any damaged text, and any file that cannot be read, must
 * raise AttributeLookupError rather than yield a partial description.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "errors/error_kinds.hpp"
#include "nativegate/automation/wrapper_file.hpp"
#include "scripted_com_runtime.hpp"
#include "test_support.hpp"

namespace {

namespace fs = std::filesystem;
using nativegate::automation::parse_wrapper;
using nativegate::automation::read_wrapper_file;
using nativegate::automation::wrapper_text;
using nativegate::automation::write_wrapper_file;
using test_support::scripted_com::scripted_library;

TEST(WrapperFile, ReadsBackWhatItWrote) {
    const auto library = scripted_library();
    // Equality here needs every field, interface and member order to survive the text form.
    EXPECT_EQ(parse_wrapper(wrapper_text(library), "test"), library);
}

TEST(WrapperFile, TheFormatAsWritten) {
    platform::com::LibraryDescription library{{"{AB}", 9, 2, 5}, "Lib", {}};
    library.interfaces.push_back(
        {"{CD}",
         "IThing",
         {{"Speak", 1, platform::com::MemberKind::Method, 2, 1, ""},
          {"Voice", -5, platform::com::MemberKind::PropertyPutRef, 1, 0, "{EF}"}}});
    // Traced: the header carries format version 1. "interface {CD} 2" gives the interface's member
    // count. Each member line holds the DISPID, kind, argument count, optional count, "-" for an
    // empty last field, and the name last. "end 1" repeats the interface count.
    EXPECT_EQ(wrapper_text(library),
              "nativegate-automation-wrapper 1\n"
              "library {AB} 9 2 5 Lib\n"
              "interface {CD} 2 IThing\n"
              "member 1 method 2 1 - Speak\n"
              "member -5 putref 1 0 {EF} Voice\n"
              "end 1\n");
}

TEST(WrapperFile, DamageIsAnAttributeLookupError) {
    const std::string good = wrapper_text(scripted_library());
    // Replaces the first occurrence only. If `from` is absent, it flags the case and returns the
    // good text, which then also fails the throw check.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    // "end 2" shows the scripted library has two interfaces. "a member twice" renames Count to the
    // name of another member of that interface. "more optional" asks for 3 optional of 2
    // arguments.
    const std::pair<const char*, std::string> damages[] = {
        {"empty", ""},
        {"garbage", "PK\x03\x04 zipped, perhaps"},
        {"another format version", replaced("wrapper 1\n", "wrapper 2\n")},
        {"truncated mid-line", good.substr(0, good.size() - 3)},
        {"truncated at a line end", good.substr(0, good.find("member 0 method"))},
        {"no end line", good.substr(0, good.rfind("end "))},
        {"wrong interface count", replaced("end 2\n", "end 3\n")},
        {"text after the end", good + "member 1 method 0 0 - Extra\n"},
        {"unknown invoke kind",
         replaced("member 1 method 2 1 - Speak", "member 1 call 2 1 - Speak")},
        {"DISPID not a number",
         replaced("member 1 method 2 1 - Speak", "member one method 2 1 - Speak")},
        {"more optional than arguments",
         replaced("member 1 method 2 1 - Speak", "member 1 method 2 3 - Speak")},
        {"a member twice", replaced("member 6 get 0 0 - Count", "member 6 get 0 0 - rate")},
        {"a member without a name", replaced("member 6 get 0 0 - Count", "member 6 get 0 0 -")},
    };
    for (const auto& [what, text] : damages) {
        SCOPED_TRACE(what);
        EXPECT_THROW(parse_wrapper(text, "test"), errors::AttributeLookupError);
    }
}

// A folder and a missing path must fail with the same error kind as damaged text, after a real
// file is shown to round-trip.
TEST(WrapperFile, FileThatCannotBeReadIsAnAttributeLookupError) {
    const fs::path folder = test_support::program_folder() / "scratch-wrapper-file";
    fs::remove_all(folder);
    fs::create_directories(folder / "a folder" / "inside");
    write_wrapper_file(folder / "written", scripted_library());
    EXPECT_EQ(read_wrapper_file(folder / "written"), scripted_library());
    // On POSIX a folder opens and fails at the first read; on Windows it
    // does not open.
    EXPECT_THROW(read_wrapper_file(folder / "a folder"), errors::AttributeLookupError);
    EXPECT_THROW(read_wrapper_file(folder / "missing"), errors::AttributeLookupError);
    fs::remove_all(folder);
}

}  // namespace
