/*
 * Turns a type library's description into line-based text and back, and moves that text to and
 * from a file. wrapper_text writes a header line, a library line, each interface line followed by
 * its member lines, and a closing end line with the interface count. parse_wrapper reads the same
 * order through the Line cursor, which throws AttributeLookupError naming the source and the
 * 1-based line for any departure. write_wrapper_file stages the text in a ".partial" sibling and
 * then renames it over the target. read_wrapper_file loads the whole file before parsing, so the
 * parser always gets complete text.
 */
#include "nativegate/automation/wrapper_file.hpp"

#include <charconv>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

#include "errors/error_kinds.hpp"
#include "nativegate/automation/wrapper_module.hpp"
#include "platform/utf8_path.hpp"

namespace nativegate::automation {
namespace {

using platform::com::InterfaceDescription;
using platform::com::LibraryDescription;
using platform::com::MemberDescription;
using platform::com::MemberKind;

// parse_wrapper compares the first line to this text exactly, so any change to it makes every
// earlier file read as damaged.
constexpr const char* kHeader = "nativegate-automation-wrapper 1";

// Maps each kind to the word kind_of accepts back; a value outside the four enumerators falls out
// of the switch and is written as "method".
const char* kind_word(MemberKind kind) {
    switch (kind) {
        case MemberKind::Method:
            return "method";
        case MemberKind::PropertyGet:
            return "get";
        case MemberKind::PropertyPut:
            return "put";
        case MemberKind::PropertyPutRef:
            return "putref";
    }
    return "method";
}

// Splits a line into `count` words and the rest of the line (the name).
class Line {
  public:
    // Holds a view into the caller's line text and a reference to the source name, so both must
    // outlive the Line; the number is used only in messages.
    Line(std::string_view text, std::size_t number, const std::string& source)
        : rest_(text), number_(number), source_(source) {}

    [[noreturn]] void damaged(const std::string& reason) const {
        throw errors::AttributeLookupError("damaged COM wrapper '" + source_ + "', line " +
                                           std::to_string(number_) + ": " + reason);
    }

    // Takes the text up to the first space. A doubled space, a leading space or an exhausted line
    // gives an empty word and is damaged, so fields must be separated by exactly one space.
    std::string_view word() {
        const std::size_t end = rest_.find(' ');
        std::string_view word = rest_.substr(0, end);
        if (word.empty()) damaged("a field is missing");
        rest_ = end == std::string_view::npos ? std::string_view{} : rest_.substr(end + 1);
        return word;
    }

    void expect(std::string_view keyword) {
        if (word() != keyword) damaged("expected '" + std::string(keyword) + "'");
    }

    // Parses a whole word in decimal. from_chars must consume all of it, so "12x" fails the end
    // check and "70000" fails as out of range for uint16_t; a leading minus is accepted only for
    // signed types such as int.
    template <typename Number>
    Number number() {
        const std::string_view text = word();
        Number value{};
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc{} || end != text.data() + text.size())
            damaged("'" + std::string(text) + "' is not a number");
        return value;
    }

    // The rest of the line: a name, never empty.
    std::string name() {
        // Takes all remaining text, spaces included, so a name may contain spaces but must be the
        // last field.
        if (rest_.empty()) damaged("a name is missing");
        std::string name(rest_);
        rest_ = {};
        return name;
    }

    // Used only on the end line, which has no name field to absorb trailing text.
    void finished() const {
        if (!rest_.empty()) damaged("unexpected text at the end of the line");
    }

  private:
    std::string_view rest_;
    std::size_t number_;
    const std::string& source_;
};

// Reverses kind_word; damaged never returns, so no value is needed after it.
MemberKind kind_of(Line& line) {
    const std::string_view word = line.word();
    if (word == "method") return MemberKind::Method;
    if (word == "get") return MemberKind::PropertyGet;
    if (word == "put") return MemberKind::PropertyPut;
    if (word == "putref") return MemberKind::PropertyPutRef;
    line.damaged("unknown invoke kind '" + std::string(word) + "'");
}

}  // namespace

// Writes members in their stored order and an empty result interface as "-", the placeholder
// parse_wrapper turns back into an empty string.
std::string wrapper_text(const LibraryDescription& library) {
    std::ostringstream out;
    out << kHeader << '\n';
    const auto& id = library.identity;
    out << "library " << id.guid << ' ' << id.lcid << ' ' << id.major << ' ' << id.minor << ' '
        << library.name << '\n';
    for (const InterfaceDescription& described : library.interfaces) {
        // The member count written here is what parse_wrapper relies on to know how many member
        // lines follow.
        out << "interface " << described.iid << ' ' << described.members.size() << ' '
            << described.name << '\n';
        for (const MemberDescription& member : described.members) {
            out << "member " << member.id << ' ' << kind_word(member.kind) << ' ' << member.params
                << ' ' << member.optional_params << ' '
                << (member.result_interface.empty() ? "-" : member.result_interface) << ' '
                << member.name << '\n';
        }
    }
    out << "end " << library.interfaces.size() << '\n';
    return out.str();
}

LibraryDescription parse_wrapper(const std::string& text, const std::string& source) {
    std::vector<std::string_view> lines;
    std::string_view rest(text);
    // Splits on '\n' only. A last line without its newline is reported as damage, so text cut off
    // mid-write is caught even when the cut falls between fields.
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        if (end == std::string_view::npos) {
            Line(rest, lines.size() + 1, source).damaged("the file ends in the middle of a line");
        }
        lines.push_back(rest.substr(0, end));
        rest = rest.substr(end + 1);
    }
    // An empty text has no lines at all and is rejected here, just as a foreign header is.
    if (lines.empty() || lines[0] != kHeader)
        Line({}, 1, source).damaged("not a wrapper of this client");

    // at indexes the next unread line; its reported number is at + 1 because lines count from 1
    // and index 0 is the header.
    std::size_t at = 1;
    auto next = [&]() {
        // Running out of lines is reported against the line that would have come next.
        if (at >= lines.size()) Line({}, at + 1, source).damaged("the file is truncated");
        Line line(lines[at], at + 1, source);
        ++at;
        return line;
    };

    LibraryDescription library;
    {
        Line line = next();
        line.expect("library");
        library.identity.guid = std::string(line.word());
        library.identity.lcid = line.number<std::uint32_t>();
        library.identity.major = line.number<std::uint16_t>();
        library.identity.minor = line.number<std::uint16_t>();
        library.name = line.name();
    }
    for (;;) {
        Line line = next();
        const std::string_view keyword = line.word();
        if (keyword == "end") {
            // The end line's count must equal the interfaces read so far, e.g. "end 2" after three
            // interface blocks is damaged.
            if (line.number<std::size_t>() != library.interfaces.size())
                line.damaged("the interface count does not match");
            line.finished();
            // Extra lines are reported at the first one, read as a Line only so its number can be
            // named.
            if (at != lines.size()) next().damaged("text after the end");
            return library;
        }
        if (keyword != "interface") line.damaged("expected 'interface' or 'end'");
        InterfaceDescription described;
        described.iid = std::string(line.word());
        // The count drives the loop below, so a member line missing before the next interface
        // shows up as "expected 'member'" and is not skipped.
        const auto count = line.number<std::size_t>();
        described.name = line.name();
        // Duplicates are keyed by lower-cased name and kind: a get of "Value" and a get of "value"
        // clash, while a get and a put of the same name may coexist, matching MemberGroup's one
        // slot per kind.
        std::set<std::pair<std::string, int>> seen;
        for (std::size_t i = 0; i < count; ++i) {
            Line member_line = next();
            member_line.expect("member");
            MemberDescription member;
            member.id = member_line.number<platform::com::DispId>();
            member.kind = kind_of(member_line);
            member.params = member_line.number<int>();
            member.optional_params = member_line.number<int>();
            const std::string_view result = member_line.word();
            if (result != "-") member.result_interface = std::string(result);
            member.name = member_line.name();
            // params of -1 is accepted with any non-negative optional count. Otherwise optional
            // may not exceed params, e.g. params 2 with optional 3 is rejected while 2 with 2
            // passes.
            if (member.params < -1 || member.optional_params < 0 ||
                (member.params >= 0 && member.optional_params > member.params))
                member_line.damaged("member '" + member.name + "' has impossible argument counts");
            if (!seen.insert({lower_case(member.name), static_cast<int>(member.kind)}).second)
                member_line.damaged("member '" + member.name + "' appears twice");
            described.members.push_back(std::move(member));
        }
        library.interfaces.push_back(std::move(described));
    }
}

void write_wrapper_file(const std::filesystem::path& file, const LibraryDescription& library) {
    std::filesystem::path partial = file;
    partial += ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << wrapper_text(library);
        out.close();
        // close flushes first, so a failed flush is caught by this check before the rename can
        // expose the file.
        if (!out)
            throw errors::OSError("cannot write the COM wrapper '" + platform::utf8_of(partial) +
                                  "'");
    }
    std::error_code error;
    std::filesystem::rename(partial, file, error);
    if (error) {
        // The message is taken before remove reuses the same error_code, which would otherwise
        // overwrite the rename's reason.
        const std::string reason = error.message();
        std::filesystem::remove(partial, error);
        throw errors::OSError("cannot write the COM wrapper '" + platform::utf8_of(file) +
                              "': " + reason);
    }
}

LibraryDescription read_wrapper_file(const std::filesystem::path& file) {
    const std::string source = platform::utf8_of(file);
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw errors::AttributeLookupError("damaged COM wrapper '" + source +
                                           "': it cannot be opened");
    // istream::read turns a failing read (a folder opened as a file on
    // POSIX, an I/O error) into badbit, where inserting the stream buffer
    // into a string stream would end the text there without a word.
    std::string text;
    char block[4096];
    // read reports failure on the last, partial block, so gcount also admits that block. For
    // example, 10000 bytes arrive as 4096, 4096 and 1808, and then a read of 0 ends the loop.
    while (in.read(block, sizeof block) || in.gcount() > 0)
        text.append(block, static_cast<std::size_t>(in.gcount()));
    if (in.bad())
        throw errors::AttributeLookupError("damaged COM wrapper '" + source +
                                           "': it cannot be read");
    // Passing the path's UTF-8 form as source makes every parse message name the file.
    return parse_wrapper(text, source);
}

}  // namespace nativegate::automation
