#include "linux_speech/request_watch.hpp"

#include <sys/socket.h>

#include <algorithm>

#include "platform/interrupt.hpp"

namespace linux_speech {
namespace {

// How often a running request is checked for Ctrl+C: the signal may land on
// any thread, and nothing wakes the watch for it.
constexpr std::chrono::milliseconds kInterruptCheck{20};

}  // namespace

RequestWatch::RequestWatch(std::chrono::milliseconds patience)
    : patience_(patience), thread_([this] { watch(); }) {}

RequestWatch::~RequestWatch() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_one();
    thread_.join();
}

RequestWatch::Outcome RequestWatch::run(int socket, const std::function<void()>& request) {
    {
        std::lock_guard lock(mutex_);
        socket_ = socket;
        deadline_ = std::chrono::steady_clock::now() + patience_;
        outcome_ = Outcome::returned;
        armed_ = true;
    }
    changed_.notify_one();
    struct Disarm {
        RequestWatch& watch;
        ~Disarm() {
            std::lock_guard lock(watch.mutex_);
            watch.armed_ = false;
        }
    } disarm{*this};
    request();
    std::lock_guard lock(mutex_);
    return outcome_;
}

void RequestWatch::watch() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (!armed_) {
            changed_.wait(lock);
            continue;
        }
        const bool interrupted = platform::interrupt_pending();
        const auto now = std::chrono::steady_clock::now();
        if (interrupted || now >= deadline_) {
            // Both directions: a request waiting for its answer sees the end
            // of the connection, one still writing gets an error.
            ::shutdown(socket_, SHUT_RDWR);
            outcome_ = interrupted ? Outcome::interrupted : Outcome::no_answer;
            armed_ = false;
            continue;
        }
        changed_.wait_for(
            lock, std::min<std::chrono::steady_clock::duration>(deadline_ - now, kInterruptCheck));
    }
}

}  // namespace linux_speech
