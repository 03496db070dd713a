// Our SSIP client over a stand-in for libspeechd: how it routes the events of
// each connection, how it connects again when its server went away, how it
// tells whether a server listens, and how long it waits for a server that
// does not answer.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "errors/error_kinds.hpp"
#include "eventually.hpp"
#include "linux_speech/server_probe.hpp"
#include "linux_speech/speechd_events.hpp"
#include "linux_speech/ssip_client.hpp"
#include "platform/interrupt.hpp"

namespace {

using namespace std::chrono_literals;
using linux_speech::CallbackType;
using linux_speech::SSIPClient;
using linux_speech::SSIPCommunicationError;
using test_support::eventually;
using Lines = std::vector<std::string>;
using Events = std::vector<CallbackType>;

// Holds each spd_open2 that reaches it while it is shut, as a server that
// takes the connection and never answers would; it lets them through once
// opened, or by itself after ten seconds, so that a client that waits for ever
// fails its test instead of hanging it.
class OpenGate {
  public:
    void shut(std::function<void()> on_hold = nullptr) {
        std::lock_guard lock(mutex_);
        shut_ = true;
        on_hold_ = std::move(on_hold);
    }
    void open() {
        std::lock_guard lock(mutex_);
        shut_ = false;
        released_.notify_all();
    }
    // In spd_open2: runs the hook, then waits while the gate is shut.
    void pass() {
        std::unique_lock lock(mutex_);
        if (!shut_) return;
        if (on_hold_) on_hold_();
        released_.wait_for(lock, 10s, [this] { return !shut_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool shut_ = false;
    std::function<void()> on_hold_;
};

OpenGate& gate() {
    static OpenGate instance;
    return instance;
}

// spd_open2 and spd_close run on the client's opening thread: the journal
// and the list of servers are kept under this lock.
std::mutex& fake_lock() {
    static std::mutex mutex;
    return mutex;
}

// Each connection opened is one to a server of its own, freshly started: it
// numbers its messages from 1 and calls every client 1.
struct FakeServer {
    int number;
    SPDConnection connection{};
    int next_message = 1;
    // Every request fails, as once the server has gone.
    bool gone = false;
    // It takes the connection but fails each text and each cancel.
    bool refuses_requests = false;
    // It no longer answers: each request waits until its socket is broken.
    bool frozen = false;
    // The connection's socket and the server's end of it.
    int sockets[2] = {-1, -1};
};

struct FakeSpeechd {
    std::vector<std::unique_ptr<FakeServer>> servers;
    Lines journal;
    // The reason spd_open2 gives when it cannot connect; none: it connects.
    std::string refusal;
    // Servers opened from now on fail each text and each cancel.
    bool new_servers_refuse = false;
    // The address: a Unix socket at `socket_path`, or a TCP port at a host.
    SPDConnectionMethod method = SPD_METHOD_UNIX_SOCKET;
    std::string socket_path = "/nonexistent/pointer_herald/speechd.sock";
    std::string inet_host;
    int inet_port = 0;
    // Runs inside spd_say, once the message has its id and before the id is
    // returned.
    std::function<void(FakeServer&, int)> during_say;
    // Servers opened from now on no longer answer after this many requests.
    std::optional<int> new_servers_freeze_after;
    // Runs when a request begins to wait on a server that does not answer.
    std::function<void()> on_frozen;
    // Requests each server has answered.
    std::map<int, int> answered;

    void record(std::string line) {
        std::lock_guard lock(fake_lock());
        journal.push_back(std::move(line));
    }
    Lines journal_now() {
        std::lock_guard lock(fake_lock());
        return journal;
    }

    // True once each spd_open2 called has returned a connection, and each
    // of these was closed.
    bool every_opening_closed() {
        std::lock_guard lock(fake_lock());
        const auto starting = [&](const char* word) {
            return std::count_if(journal.begin(), journal.end(), [word](const std::string& line) {
                return line.rfind(word, 0) == 0;
            });
        };
        const auto opened = static_cast<long>(servers.size());
        return starting("open ") == opened && starting("close ") == opened;
    }

    FakeServer& server_of(SPDConnection* connection) {
        std::lock_guard lock(fake_lock());
        for (auto& server : servers) {
            if (&server->connection == connection) return *server;
        }
        ADD_FAILURE() << "a call on a connection that was never opened";
        std::abort();
    }
};

FakeSpeechd& fake() {
    static FakeSpeechd instance;
    return instance;
}

std::string on(const FakeServer& server) { return " #" + std::to_string(server.number); }

SPDConnection* fake_open2(const char* client_name, const char* connection_name,
                          const char* user_name, SPDConnectionMode mode,
                          const SPDConnectionAddress* address, int autospawn, char** error) {
    fake().record(std::string("open '") + client_name + "' " + connection_name +
                  (user_name == nullptr ? " no-user" : " user") +
                  (mode == SPD_MODE_THREADED ? " threaded" : " single") +
                  (address == nullptr ? " default-address" : " address") +
                  (autospawn != 0 ? " autospawn" : ""));
    gate().pass();
    if (!fake().refusal.empty()) {
        *error = strdup(fake().refusal.c_str());
        return nullptr;
    }
    std::lock_guard lock(fake_lock());
    auto& servers = fake().servers;
    servers.push_back(std::make_unique<FakeServer>());
    servers.back()->number = static_cast<int>(servers.size());
    FakeServer& server = *servers.back();
    server.refuses_requests = fake().new_servers_refuse;
    server.connection.socket = -1;
    if (fake().new_servers_freeze_after) {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, server.sockets) != 0) std::abort();
        server.connection.socket = server.sockets[0];
    }
    return &server.connection;
}

void fake_close(SPDConnection* connection) {
    FakeServer& server = fake().server_of(connection);
    fake().record("close" + on(server));
    for (int& socket : server.sockets) {
        if (socket >= 0) ::close(std::exchange(socket, -1));
    }
}

// Whether the server answers this request; one that has answered as many
// as it would freezes. Then libspeechd waits for an answer that comes only
// if the connection ends: ten seconds at most, so that a client that would
// wait for ever fails its test instead of hanging it.
bool answers(FakeServer& server) {
    {
        std::lock_guard lock(fake_lock());
        const auto limit = fake().new_servers_freeze_after;
        if (limit && fake().answered[server.number]++ >= *limit) server.frozen = true;
    }
    if (!server.frozen) return true;
    if (fake().on_frozen) fake().on_frozen();
    pollfd ended{server.sockets[0], POLLRDHUP, 0};
    if (::poll(&ended, 1, 10'000) == 0) fake().record("never broken off" + on(server));
    return false;
}

int fake_say(SPDConnection* connection, SPDPriority priority, const char* text) {
    FakeServer& server = fake().server_of(connection);
    fake().record(std::string("say") + on(server) + (priority == SPD_TEXT ? " text " : " other ") +
                  text);
    if (!answers(server)) return -1;
    if (server.gone || server.refuses_requests) return -1;
    const int message_id = server.next_message++;
    if (fake().during_say) fake().during_say(server, message_id);
    return message_id;
}

int fake_cancel(SPDConnection* connection) {
    FakeServer& server = fake().server_of(connection);
    fake().record("cancel" + on(server));
    if (!answers(server)) return -1;
    return server.gone || server.refuses_requests ? -1 : 0;
}

int fake_set_notification_on(SPDConnection* connection, SPDNotification notification) {
    FakeServer& server = fake().server_of(connection);
    const char* name = notification == SPD_BEGIN    ? "begin"
                       : notification == SPD_END    ? "end"
                       : notification == SPD_CANCEL ? "cancel"
                                                    : "other";
    fake().record("notify" + on(server) + " " + name);
    return server.gone ? -1 : 0;
}

// The address libspeechd would connect to: a Unix socket at the path the
// test names, by default one where nothing listens.
SPDConnectionAddress* fake_get_default_address(char** error) {
    *error = nullptr;
    auto* address =
        static_cast<SPDConnectionAddress*>(std::calloc(1, sizeof(SPDConnectionAddress)));
    std::lock_guard lock(fake_lock());
    address->method = fake().method;
    if (fake().method == SPD_METHOD_UNIX_SOCKET) {
        address->unix_socket_name = strdup(fake().socket_path.c_str());
    } else {
        address->inet_socket_host = strdup(fake().inet_host.c_str());
        address->inet_socket_port = fake().inet_port;
    }
    return address;
}

void fake_free_address(SPDConnectionAddress* address) {
    std::free(address->unix_socket_name);
    std::free(address->inet_socket_host);
    std::free(address);
}

// What libspeechd's thread does with an event the server sent.
void report(FakeServer& server, int message_id, SPDNotificationType state) {
    const SPDConnection& c = server.connection;
    const SPDCallback callback = state == SPD_EVENT_BEGIN    ? c.callback_begin
                                 : state == SPD_EVENT_END    ? c.callback_end
                                 : state == SPD_EVENT_CANCEL ? c.callback_cancel
                                 : state == SPD_EVENT_PAUSE  ? c.callback_pause
                                                             : c.callback_resume;
    ASSERT_NE(callback, nullptr);
    callback(static_cast<std::size_t>(message_id), 1, state);
}

const std::vector<CallbackType> kBeginCancelEnd = {CallbackType::BEGIN, CallbackType::CANCEL,
                                                   CallbackType::END};
Lines asks_for_events_on(int server) {
    const std::string n = " #" + std::to_string(server) + " ";
    return {"notify" + n + "begin", "notify" + n + "cancel", "notify" + n + "end"};
}

Lines joined(std::initializer_list<Lines> parts) {
    Lines all;
    for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

class SSIPClientOverFake : public testing::Test {
  protected:
    void SetUp() override { fake() = FakeSpeechd{}; }

    // Speaks `text` and gathers the events handed to its callback.
    static void speak(SSIPClient& client, const std::string& text, Events& heard,
                      const std::vector<CallbackType>& event_types = kBeginCancelEnd) {
        client.speak(
            text, [&heard](CallbackType type) { heard.push_back(type); }, event_types);
    }

    const linux_speech::SpeechdLibrary library_{fake_open2,
                                                fake_close,
                                                fake_say,
                                                fake_cancel,
                                                fake_set_notification_on,
                                                fake_get_default_address,
                                                fake_free_address};
    const std::string kOpen = "open '' main no-user threaded default-address autospawn";
};

TEST_F(SSIPClientOverFake, EventsReportedBeforeSayReturnsReachTheCallback) {
    SSIPClient client(library_, "");
    fake().during_say = [](FakeServer& server, int message_id) {
        report(server, message_id, SPD_EVENT_BEGIN);
        report(server, message_id, SPD_EVENT_PAUSE);  // not asked for
        report(server, message_id, SPD_EVENT_END);
    };
    Events first, second;
    speak(client, "101, 200", first);
    EXPECT_EQ(first, (Events{CallbackType::BEGIN, CallbackType::END}));
    // A message whose events come after spd_say returned.
    fake().during_say = nullptr;
    speak(client, "101, 201", second);
    FakeServer& server = *fake().servers.at(0);
    report(server, 2, SPD_EVENT_BEGIN);
    report(server, 2, SPD_EVENT_CANCEL);
    report(server, 2, SPD_EVENT_END);  // after its last event: nobody listens
    EXPECT_EQ(second, (Events{CallbackType::BEGIN, CallbackType::CANCEL}));
    EXPECT_EQ(
        fake().journal,
        joined({{kOpen}, asks_for_events_on(1), {"say #1 text 101, 200", "say #1 text 101, 201"}}));
}

TEST_F(SSIPClientOverFake, TwoConnectionsWithEqualMessageIdsHearOnlyTheirOwnEvents) {
    SSIPClient a(library_, "");
    SSIPClient b(library_, "");
    Events heard_by_a, heard_by_b;
    speak(a, "101, 200", heard_by_a);
    speak(b, "101, 201", heard_by_b);
    FakeServer& server_a = *fake().servers.at(0);
    FakeServer& server_b = *fake().servers.at(1);
    // Both servers called the message 1 and the client 1.
    report(server_b, 1, SPD_EVENT_BEGIN);
    EXPECT_EQ(heard_by_a, Events{});
    EXPECT_EQ(heard_by_b, Events{CallbackType::BEGIN});
    report(server_a, 1, SPD_EVENT_BEGIN);
    report(server_a, 1, SPD_EVENT_END);
    EXPECT_EQ(heard_by_a, (Events{CallbackType::BEGIN, CallbackType::END}));
    EXPECT_EQ(heard_by_b, Events{CallbackType::BEGIN});
    // An event for a message one connection has not claimed yet waits there.
    fake().during_say = [&](FakeServer& server, int message_id) {
        if (&server == &server_b) report(server_a, message_id, SPD_EVENT_BEGIN);
    };
    Events second_of_b;
    speak(b, "101, 202", second_of_b);
    EXPECT_EQ(second_of_b, Events{});
    Events second_of_a;
    speak(a, "101, 203", second_of_a);
    EXPECT_EQ(second_of_a, Events{CallbackType::BEGIN});
}

TEST_F(SSIPClientOverFake, ARequestOnABrokenConnectionConnectsAgainOnceAndRetries) {
    SSIPClient client(library_, "pointer");
    Events old_text, new_text;
    speak(client, "101, 200", old_text);
    fake().servers.at(0)->gone = true;
    speak(client, "101, 201", new_text);
    const std::string open = "open 'pointer' main no-user threaded default-address autospawn";
    EXPECT_EQ(fake().journal,
              joined({{open},
                      asks_for_events_on(1),
                      {"say #1 text 101, 200", "say #1 text 101, 201", "close #1", open},
                      asks_for_events_on(2),
                      {"say #2 text 101, 201"}}));
    // The new server's message 1 is the new text, not the one said before.
    report(*fake().servers.at(1), 1, SPD_EVENT_BEGIN);
    EXPECT_EQ(new_text, Events{CallbackType::BEGIN});
    EXPECT_EQ(old_text, Events{});

    // Cancelling does the same.
    fake().journal.clear();
    fake().servers.at(1)->gone = true;
    client.cancel();
    EXPECT_EQ(fake().journal,
              joined({{"cancel #2", "close #2", open}, asks_for_events_on(3), {"cancel #3"}}));
}

// An event the old server reported for a message nobody has claimed yet is
// not handed to the fresh server's message of the same number.
TEST_F(SSIPClientOverFake, EventsOfAConnectionGivenUpNeverReachTheFreshOnesMessages) {
    SSIPClient client(library_, "");
    Events first, second, third;
    speak(client, "101, 200", first);
    // Message 2 of the old server: its BEGIN arrives, then the server goes.
    report(*fake().servers.at(0), 2, SPD_EVENT_BEGIN);
    fake().servers.at(0)->gone = true;
    speak(client, "101, 201", second);
    // The fresh server's message 2 has said nothing yet.
    speak(client, "101, 202", third);
    EXPECT_EQ(third, Events{});
    report(*fake().servers.at(1), 2, SPD_EVENT_END);
    EXPECT_EQ(third, Events{CallbackType::END});
    EXPECT_EQ(first, Events{});
}

TEST_F(SSIPClientOverFake, WhenTheFreshConnectionFailsTooTheErrorReachesTheCaller) {
    const struct {
        const char* name;
        std::function<void(SSIPClient&)> request;
        // The request as the server numbered N sees it.
        std::function<std::string(int)> seen_by;
        std::string failure;
    } requests[] = {
        {"speak",
         [](SSIPClient& c) {
             c.speak(
                 "101, 201", [](CallbackType) {}, kBeginCancelEnd);
         },
         [](int n) { return "say #" + std::to_string(n) + " text 101, 201"; },
         "Speech Dispatcher did not take the text"},
        {"cancel", [](SSIPClient& c) { c.cancel(); },
         [](int n) { return "cancel #" + std::to_string(n); },
         "Speech Dispatcher did not cancel the speech"},
    };
    for (const auto& r : requests) {
        SCOPED_TRACE(r.name);
        fake() = FakeSpeechd{};
        SSIPClient client(library_, "");
        Events heard;
        speak(client, "101, 200", heard);

        // The server has gone for good: libspeechd's reason, each request
        // trying to connect once.
        fake().servers.at(0)->gone = true;
        const std::string reason =
            "Error: Can't connect to unix socket /run/x.sock: Connection refused.";
        fake().refusal = reason + "\n";
        fake().journal.clear();
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                r.request(client);
                ADD_FAILURE() << "no error";
            } catch (const SSIPCommunicationError& error) {
                EXPECT_EQ(error.what(), reason);
            }
        }
        EXPECT_EQ(fake().journal, (Lines{r.seen_by(1), "close #1", kOpen, kOpen}));

        // A server that takes the connection but fails the request: one try.
        fake().refusal.clear();
        fake().new_servers_refuse = true;
        fake().journal.clear();
        try {
            r.request(client);
            ADD_FAILURE() << "no error";
        } catch (const SSIPCommunicationError& error) {
            EXPECT_EQ(error.what(), r.failure);
        }
        EXPECT_EQ(fake().journal, joined({{kOpen}, asks_for_events_on(2), {r.seen_by(2)}}));

        // Once a server takes it, the request goes through.
        fake().new_servers_refuse = false;
        fake().journal.clear();
        EXPECT_NO_THROW(r.request(client));
        EXPECT_EQ(
            fake().journal,
            joined({{r.seen_by(2), "close #2", kOpen}, asks_for_events_on(3), {r.seen_by(3)}}));
    }
}

TEST_F(SSIPClientOverFake, AfterCloseRequestsFailWithoutConnecting) {
    auto client = std::make_unique<SSIPClient>(library_, "");
    client->close();
    client->close();
    EXPECT_THROW(client->cancel(), SSIPCommunicationError);
    Events heard;
    EXPECT_THROW(speak(*client, "101, 200", heard), SSIPCommunicationError);
    client.reset();
    EXPECT_EQ(fake().journal, (Lines{kOpen, "close #1"}));
}

// SSIP carries UTF-8 only: each bad byte reaches libspeechd as U+FFFD
// (EF BF BD). FF, a three-byte sequence cut off after two bytes (E4 B8: two
// bad bytes), and an overlong "/" (C0 AF: two).
TEST_F(SSIPClientOverFake, TextThatIsNotUtf8ReachesTheServerWithEachBadByteReplaced) {
    SSIPClient client(library_, "");
    Events heard;
    speak(client,
          "a\xFF"
          "b\xE4\xB8"
          "c\xC0\xAF",
          heard);
    EXPECT_EQ(fake().journal.back(),
              "say #1 text a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD\xEF\xBF\xBD"
              "c\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST_F(SSIPClientOverFake, EachOpenConnectionHoldsASlotUntilItCloses) {
    std::vector<std::unique_ptr<SSIPClient>> clients;
    for (std::size_t i = 0; i < linux_speech::speechd_events::kSlots; ++i)
        clients.push_back(std::make_unique<SSIPClient>(library_, ""));
    EXPECT_THROW(SSIPClient(library_, ""), SSIPCommunicationError);
    // A client whose connection failed holds none.
    fake().refusal = "no server";
    clients.back()->close();
    EXPECT_THROW(SSIPClient(library_, ""), SSIPCommunicationError);
    fake().refusal.clear();
    clients.back() = std::make_unique<SSIPClient>(library_, "");
    Events heard;
    speak(*clients.back(), "101, 200", heard);
    report(*fake().servers.back(), 1, SPD_EVENT_BEGIN);
    EXPECT_EQ(heard, Events{CallbackType::BEGIN});
}

// A socket that listens and never accepts: the kernel takes connections to
// it all the same.
class ListeningSocket {
  public:
    ListeningSocket() {
        std::string folder =
            (std::filesystem::temp_directory_path() / "pointer_herald-listen-XXXXXX").string();
        if (::mkdtemp(folder.data()) == nullptr) return;
        folder_ = folder;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = (folder_ / "speechd.sock").string();
        if (path.size() >= sizeof address.sun_path) return;
        std::strcpy(address.sun_path, path.c_str());
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(fd_, 16) == 0)
            path_ = path;
    }
    ~ListeningSocket() {
        if (fd_ >= 0) ::close(fd_);
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }
    ListeningSocket(const ListeningSocket&) = delete;
    ListeningSocket& operator=(const ListeningSocket&) = delete;

    // Empty when it could not listen.
    const std::string& path() const { return path_; }

  private:
    std::filesystem::path folder_;
    std::string path_;
    int fd_ = -1;
};

// A TCP socket on the loopback address, bound to a port of its own, that
// listens or refuses every connection.
class LoopbackPort {
  public:
    explicit LoopbackPort(bool listening) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            (listening && ::listen(fd_, 16) != 0) ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        port_ = ntohs(address.sin_port);
    }
    ~LoopbackPort() {
        if (fd_ >= 0) ::close(fd_);
    }
    LoopbackPort(const LoopbackPort&) = delete;
    LoopbackPort& operator=(const LoopbackPort&) = delete;

    // 0 when it could not be bound.
    int port() const { return port_; }

  private:
    int fd_ = -1;
    int port_ = 0;
};

// Whether a server listens, asked at the address libspeechd gives.
TEST_F(SSIPClientOverFake, AServerListensWhenItsAddressTakesAConnection) {
    ListeningSocket listener;
    ASSERT_FALSE(listener.path().empty());
    LoopbackPort listening(true), refusing(false);
    ASSERT_NE(listening.port(), 0);
    ASSERT_NE(refusing.port(), 0);
    const struct {
        const char* name;
        SPDConnectionMethod method;
        std::string socket_path;
        int port;
        bool listens;
    } cases[] = {
        {"a listening Unix socket", SPD_METHOD_UNIX_SOCKET, listener.path(), 0, true},
        {"no Unix socket", SPD_METHOD_UNIX_SOCKET, "/nonexistent/pointer_herald/speechd.sock", 0,
         false},
        {"a listening TCP port", SPD_METHOD_INET_SOCKET, "", listening.port(), true},
        {"a TCP port that refuses", SPD_METHOD_INET_SOCKET, "", refusing.port(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake().method = c.method;
        fake().socket_path = c.socket_path;
        fake().inet_host = "127.0.0.1";
        fake().inet_port = c.port;
        EXPECT_EQ(linux_speech::server_listens(library_), c.listens);
    }
}

// A server that takes the connection and never answers holds spd_open2 for
// ever: the client gives up on it, as on a server that cannot be reached,
// and the opening, once libspeechd returns after all, closes the connection
// it got. A server that listens has the answer's patience; when none
// listens, libspeechd starts one (autospawn), which has the start's.
class SSIPClientOverSilentFake : public SSIPClientOverFake {
  protected:
    void TearDown() override {
        gate().open();
        // The given-up opening touches the fake until it has closed its
        // connection: the next test must not reset the fake before that.
        EXPECT_TRUE(eventually([] { return fake().every_opening_closed(); })) << listed();
    }

    // A server listens at the address.
    void listen() {
        ASSERT_FALSE(listener_.path().empty());
        std::lock_guard lock(fake_lock());
        fake().socket_path = listener_.path();
    }

    // Expects the client to give up with `reason`, not before `waits`.
    static void expect_given_up(const std::function<void()>& request, const std::string& reason,
                                std::chrono::milliseconds waits) {
        const auto start = std::chrono::steady_clock::now();
        try {
            request();
            ADD_FAILURE() << "no error";
        } catch (const SSIPCommunicationError& error) {
            EXPECT_EQ(error.what(), reason);
        }
        EXPECT_GE(std::chrono::steady_clock::now() - start, waits);
    }

    static std::string listed() {
        std::string text;
        for (const std::string& line : fake().journal_now()) text += "[" + line + "] ";
        return text;
    }

    ListeningSocket listener_;
    // Short for the answer; the start's longer one must not apply.
    static constexpr linux_speech::Patience kAnswerIn{200ms, 10min};
};

TEST_F(SSIPClientOverSilentFake, ConnectingGivesUpAfterThePatienceOfItsPhase) {
    const struct {
        const char* name;
        bool listening;
        linux_speech::Patience patience;
        const char* reason;
        std::chrono::milliseconds waits;
    } cases[] = {
        {"a server listens", true, kAnswerIn,
         "Speech Dispatcher did not answer within 0.2 seconds.", 200ms},
        {"none listens",
         false,
         {100ms, 400ms},
         "Speech Dispatcher did not start within 0.4 seconds.",
         400ms},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake() = FakeSpeechd{};
        if (c.listening) listen();
        gate().shut();
        expect_given_up([&] { SSIPClient client(library_, "", c.patience); }, c.reason, c.waits);
        EXPECT_EQ(fake().journal_now(), Lines{kOpen});
        gate().open();
        // libspeechd returns at last: the opening closes what it got, and a
        // new client, with the slot the first one freed, works as ever.
        ASSERT_TRUE(eventually([this] {
            return fake().journal_now() == Lines{kOpen, "close #1"};
        })) << listed();
        SSIPClient client(library_, "", c.patience);
        Events heard;
        speak(client, "101, 200", heard);
        report(*fake().servers.at(1), 1, SPD_EVENT_BEGIN);
        EXPECT_EQ(heard, Events{CallbackType::BEGIN});
    }
}

TEST_F(SSIPClientOverSilentFake, AReconnectionGivesUpAfterThePatienceAndTheNextOneMayWork) {
    listen();
    SSIPClient client(library_, "", kAnswerIn);
    Events first, second, third;
    speak(client, "101, 200", first);
    fake().servers.at(0)->gone = true;
    gate().shut();
    expect_given_up([&] { speak(client, "101, 201", second); },
                    "Speech Dispatcher did not answer within 0.2 seconds.", 200ms);
    gate().open();
    // The given-up opening still asks its connection for the events, as any
    // opening does, before it closes it.
    ASSERT_TRUE(eventually([] { return fake().journal_now().back() == "close #2"; })) << listed();
    EXPECT_EQ(fake().journal_now(),
              joined({{kOpen},
                      asks_for_events_on(1),
                      {"say #1 text 101, 200", "say #1 text 101, 201", "close #1", kOpen},
                      asks_for_events_on(2),
                      {"close #2"}}));
    // The server answers again: the next request connects and goes through.
    speak(client, "101, 202", third);
    report(*fake().servers.at(2), 1, SPD_EVENT_BEGIN);
    EXPECT_EQ(third, Events{CallbackType::BEGIN});
    EXPECT_EQ(second, Events{});
}

// Ctrl+C while the client waits ends the wait as the interrupt error, which
// no handler of ordinary errors takes; the opening is given up on.
TEST_F(SSIPClientOverSilentFake, CtrlCWhileConnectingEndsTheWaitAsTheInterrupt) {
    platform::install_interrupt_handler();
    ASSERT_NO_THROW(platform::raise_if_interrupted());
    listen();
    // Sent once the opening is held, on that thread: the signal may land on
    // any thread of the process.
    gate().shut([] { ::kill(::getpid(), SIGINT); });
    // Far longer than the gate holds: only Ctrl+C can end the wait in time.
    EXPECT_THROW(SSIPClient(library_, "", {10min, 10min}), errors::Interrupted);
    EXPECT_NO_THROW(platform::raise_if_interrupted());
    EXPECT_EQ(fake().journal_now(), Lines{kOpen});
}

// A server that stops answering holds libspeechd's request for ever; with no
// answer in the patience for one, the request has failed: its connection is
// broken off and the request is made once more on a fresh connection.
class SSIPClientOverFrozenFake : public SSIPClientOverFake {
  protected:
    static constexpr linux_speech::Patience kAnswerIn{200ms, 10min};

    // Expects `request` to end, not before the patience, with `reason`
    // (none: it succeeds).
    static void expect_after_patience(const std::function<void()>& request,
                                      const std::optional<std::string>& reason) {
        const auto start = std::chrono::steady_clock::now();
        try {
            request();
            EXPECT_FALSE(reason) << "no error";
        } catch (const SSIPCommunicationError& error) {
            EXPECT_EQ(error.what(), reason.value_or("no error"));
        }
        EXPECT_GE(std::chrono::steady_clock::now() - start, kAnswerIn.answer);
    }
};

TEST_F(SSIPClientOverFrozenFake, ARequestWithoutAnswerIsMadeAgainOnAFreshConnection) {
    const struct {
        const char* name;
        std::function<void(SSIPClient&)> request;
        std::function<std::string(int)> seen_by;
    } requests[] = {
        {"speak",
         [](SSIPClient& c) {
             c.speak(
                 "101, 201", [](CallbackType) {}, kBeginCancelEnd);
         },
         [](int n) { return "say #" + std::to_string(n) + " text 101, 201"; }},
        {"cancel", [](SSIPClient& c) { c.cancel(); },
         [](int n) { return "cancel #" + std::to_string(n); }},
    };
    for (const auto& r : requests) {
        SCOPED_TRACE(r.name);
        fake() = FakeSpeechd{};
        // Each server answers one request, then no more.
        fake().new_servers_freeze_after = 1;
        SSIPClient client(library_, "", kAnswerIn);
        Events heard;
        speak(client, "101, 200", heard);
        fake().journal.clear();
        expect_after_patience([&] { r.request(client); }, std::nullopt);
        EXPECT_EQ(
            fake().journal,
            joined({{r.seen_by(1), "close #1", kOpen}, asks_for_events_on(2), {r.seen_by(2)}}));
    }
}

TEST_F(SSIPClientOverFrozenFake, WhenTheFreshConnectionDoesNotAnswerEitherTheRequestFails) {
    fake().new_servers_freeze_after = 1;
    SSIPClient client(library_, "", kAnswerIn);
    client.cancel();
    fake().new_servers_freeze_after = 0;
    fake().journal.clear();
    expect_after_patience([&] { client.cancel(); },
                          "Speech Dispatcher did not answer within 0.2 seconds.");
    EXPECT_EQ(fake().journal, (Lines{"cancel #1", "close #1", kOpen, "cancel #2"}));
    // The next request starts over on a fresh connection.
    fake().new_servers_freeze_after.reset();
    fake().journal.clear();
    EXPECT_NO_THROW(client.cancel());
    EXPECT_EQ(fake().journal, (Lines{"cancel #2", "close #2", kOpen, "cancel #3"}));
}

// Ctrl+C while a request waits ends it as the interrupt error, however long
// the patience, and nothing connects again.
TEST_F(SSIPClientOverFrozenFake, CtrlCWhileARequestWaitsEndsItAsTheInterrupt) {
    platform::install_interrupt_handler();
    ASSERT_NO_THROW(platform::raise_if_interrupted());
    fake().new_servers_freeze_after = 0;
    // Sent once the request waits, on that thread.
    fake().on_frozen = [] { ::kill(::getpid(), SIGINT); };
    SSIPClient client(library_, "", {10min, 10min});
    EXPECT_THROW(client.cancel(), errors::Interrupted);
    EXPECT_NO_THROW(platform::raise_if_interrupted());
    EXPECT_EQ(fake().journal, (Lines{kOpen, "cancel #1", "close #1"}));
}

// Whether a broken pipe ends the process is the program's decision.
TEST_F(SSIPClientOverFake, ConnectingLeavesSIGPIPEAsItWas) {
    struct sigaction before {};
    ASSERT_EQ(::sigaction(SIGPIPE, nullptr, &before), 0);
    SSIPClient client(library_, "");
    struct sigaction after {};
    ASSERT_EQ(::sigaction(SIGPIPE, nullptr, &after), 0);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace
