#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "errors/error_kinds.hpp"
#include "platform/file_opener.hpp"

extern char** environ;

namespace platform {
namespace {

// Waits for `child` on a thread of its own, so that it leaves no zombie
// behind while the caller goes on. The thread takes no signals: a Ctrl+C
// goes to the threads that expect it.
void reap_in_background(pid_t child) {
    sigset_t all, previous;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    std::thread([child] {
        int status = 0;
        while (::waitpid(child, &status, 0) == -1 && errno == EINTR) {
        }
    }).detach();
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace

void open_with_associated_application(const std::string& path) {
    std::string program = "open";
    std::string argument = path;
    char* arguments[] = {program.data(), argument.data(), nullptr};
    pid_t child = 0;
    const int error = ::posix_spawnp(&child, program.c_str(), nullptr, nullptr, arguments, environ);
    if (error != 0)
        throw errors::OSError("[Errno " + std::to_string(error) + "] " + std::strerror(error) +
                              ": '" + program + "'");
    reap_in_background(child);
}

}  // namespace platform
