/*
 * Runs osascript as a child process, with script lines as -e options and request texts as trailing
 * arguments, reads its output and error streams through two pipes, and turns its exit status into
 * a result or an AppleScriptError. ScriptBridge resolves osascript's path once, at construction,
 * by searching PATH. Each run spawns the child, drains both pipes to their end, then reaps it.
 * Application builds fixed scripts around names that pass plain_word and hands texts over only as
 * arguments, through argument_text.
 */
#include "macos_speech/apple_script.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/interrupt.hpp"
#include "unicode/utf_conversion.hpp"

extern char** environ;

namespace macos_speech {
namespace {

constexpr const char* kProgram = "osascript";

std::string find_on_search_path(const std::string& program) {
    const char* search = std::getenv("PATH");
    // With PATH unset, "/usr/bin:/bin" is searched.
    std::string folders = search != nullptr ? search : "/usr/bin:/bin";
    std::size_t start = 0;
    for (;;) {
        // npos clamps to the string's size, so the last folder is handled too; an empty entry
        // means ".", so "/a::/b" searches "/a", "." and "/b".
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string folder = end > start ? folders.substr(start, end - start) : ".";
        const std::string candidate = folder + "/" + program;
        struct stat info {};
        // The candidate must be a regular file that this process may execute.
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (end == folders.size()) break;
        start = end + 1;
    }
    throw errors::OSError(std::string("the AppleScript bridge ") + program +
                          " is not on the search path");
}

// The spawn and wait errors arrive as an error number; its text is appended to what.
[[noreturn]] void os_error(const std::string& what, int error) {
    throw errors::OSError(what + ": " + std::strerror(error));
}

class Pipe {
  public:
    Pipe() {
        // Both ends are close-on-exec; dup2 in the child gives the copies on its streams 1 and 2
        // no such flag.
        if (::pipe(ends_) != 0) os_error("cannot make a pipe", errno);
        // Only the child's standard streams take the pipe's write end.
        for (const int end : ends_) ::fcntl(end, F_SETFD, FD_CLOEXEC);
    }
    ~Pipe() {
        close_read();
        close_write();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    int read_end() const { return ends_[0]; }
    int write_end() const { return ends_[1]; }
    void close_read() { close_end(0); }
    void close_write() { close_end(1); }

  private:
    // Setting -1 makes each close happen once, so the destructor after close_write does nothing
    // more.
    void close_end(int which) {
        if (ends_[which] >= 0) ::close(ends_[which]);
        ends_[which] = -1;
    }
    int ends_[2] = {-1, -1};
};

// Reads both pipes until the child has closed them.
void drain(Pipe& out, Pipe& err, std::string& out_text, std::string& err_text) {
    // Waits without a timeout until either pipe has data or has closed.
    pollfd watched[2] = {{out.read_end(), POLLIN, 0}, {err.read_end(), POLLIN, 0}};
    std::string* texts[2] = {&out_text, &err_text};
    int open = 2;
    while (open > 0) {
        if (::poll(watched, 2, -1) < 0) {
            if (errno == EINTR) continue;
            os_error("cannot read from osascript", errno);
        }
        for (int i = 0; i < 2; ++i) {
            // Retired pipes, set to -1, and pipes with no event are skipped.
            if (watched[i].fd < 0 || watched[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t got = ::read(watched[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                texts[i]->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                watched[i].fd = -1;
                --open;
            }
        }
    }
}

std::string without_final_line_break(std::string text) {
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

bool is_plain_word(const std::string& word) {
    return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == ' ';
    });
}

std::string plain_word(std::string word) {
    if (!is_plain_word(word))
        throw errors::TypeError("not a plain AppleScript name: '" + word + "'");
    return word;
}

}  // namespace

std::string argument_text(const std::string& text) {
    std::string valid = unicode::valid_utf8(text);
    // Removes every NUL byte, which an argv entry cannot hold.
    std::erase(valid, '\0');
    return valid;
}

ScriptBridge::ScriptBridge() : program_(find_on_search_path(kProgram)) {}

std::string ScriptBridge::run(const std::vector<std::string>& lines,
                              const std::vector<std::string>& arguments) const {
    // Example: lines {"a","b"} and arguments {"x"} give osascript -e a -e b x.
    std::vector<std::string> words = {program_};
    for (const std::string& line : lines) {
        words.push_back("-e");
        words.push_back(line);
    }
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into words, which must outlive posix_spawn.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    Pipe out, err;
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, out.write_end(), STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, err.write_end(), STDERR_FILENO);
    pid_t child = 0;
    const int error =
        ::posix_spawn(&child, program_.c_str(), &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number rather than setting errno.
    if (error != 0) os_error("cannot start " + program_, error);
    // The parent closes its write ends; while it holds them, drain would never see end of file.
    out.close_write();
    err.close_write();

    std::string out_text, err_text;
    // Draining before waitpid keeps a child that fills a pipe from blocking while the parent
    // waits.
    drain(out, err, out_text, err_text);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR) os_error("cannot wait for osascript", errno);
    // Only exit status 0 counts as success; one final line break is dropped from the output.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return without_final_line_break(out_text);
    // Ctrl+C reaches osascript too: then the interrupt is what happened.
    platform::raise_if_interrupted();
    std::string message = without_final_line_break(err_text);
    // With nothing on the error stream, the message names the signal or the exit status instead.
    if (message.empty())
        message = WIFSIGNALED(status)
                      ? "osascript ended by signal " + std::to_string(WTERMSIG(status))
                      : "osascript failed with status " + std::to_string(WEXITSTATUS(status));
    throw AppleScriptError(message);
}

// The name is checked once here and then placed in every script's source.
Application::Application(std::shared_ptr<const ScriptBridge> bridge, std::string name)
    : bridge_(std::move(bridge)), name_(plain_word(std::move(name))) {}

// osascript reads options up to its first argument that is not one, so each
// request's first argument is the fixed name of the request: a text that
// begins with "-" is never taken for an option.
void Application::send(const std::string& command, const std::string& text) const {
    // The command is checked at each call; argv item 1 is the command's name, item 2 the text.
    bridge_->run(
        {"on run argv",
         "tell application \"" + name_ + "\" to " + plain_word(command) + " (item 2 of argv)",
         "end run"},
        {command, argument_text(text)});
}

bool Application::is_running() const {
    // osascript prints the boolean as true or false; any other answer throws.
    const std::string answer =
        bridge_->run({"on run argv", "return application \"" + name_ + "\" is running", "end run"},
                     {"isrunning"});
    if (answer == "true") return true;
    if (answer == "false") return false;
    throw AppleScriptError("unexpected answer from osascript to isrunning: '" + answer + "'");
}

}  // namespace macos_speech
