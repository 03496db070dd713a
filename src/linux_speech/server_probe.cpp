/*
 * Checks whether a Speech Dispatcher server listens at libspeechd's default address, by connecting
 * to that Unix or TCP socket and closing it at once. Nothing is sent; a failed connect, a missing
 * address or an unknown method all count as not listening.
 */
#include "linux_speech/server_probe.hpp"

#include <netdb.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace linux_speech {
namespace {

bool connects(int family, const sockaddr* address, socklen_t size) {
    const int probe = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0) return false;
    // A plain blocking connect; the probe socket is closed either way.
    const bool connected = ::connect(probe, address, size) == 0;
    ::close(probe);
    return connected;
}

bool unix_socket_listens(const char* path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must hold the name and its terminating zero, so a name that fills the array is
    // refused rather than cut short.
    if (std::strlen(path) >= sizeof address.sun_path) return false;
    std::strcpy(address.sun_path, path);
    return connects(AF_UNIX, reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

bool inet_socket_listens(const char* host, int port) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host, std::to_string(port).c_str(), &hints, &found) != 0) return false;
    bool listens = false;
    // Each address the lookup returns is tried in order until one connects.
    for (const addrinfo* entry = found; entry != nullptr && !listens; entry = entry->ai_next)
        listens = connects(entry->ai_family, entry->ai_addr, entry->ai_addrlen);
    ::freeaddrinfo(found);
    return listens;
}

}  // namespace

bool server_listens(const SpeechdLibrary& library) {
    char* error = nullptr;
    const std::unique_ptr<SPDConnectionAddress, decltype(library.free_address)> address(
        library.get_default_address(&error), library.free_address);
    // Only whether an address came back matters, so the error text is freed at once.
    std::free(error);
    if (!address) return false;
    switch (address->method) {
        case SPD_METHOD_UNIX_SOCKET:
            return address->unix_socket_name != nullptr &&
                   unix_socket_listens(address->unix_socket_name);
        case SPD_METHOD_INET_SOCKET:
            return address->inet_socket_host != nullptr &&
                   inet_socket_listens(address->inet_socket_host, address->inet_socket_port);
    }
    return false;
}

}  // namespace linux_speech
