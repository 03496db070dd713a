// Bounds the requests that libspeechd makes on the caller's thread.
//
// libspeechd sends a request and then waits, without a time limit, until its
// own reading thread hands it the server's answer. A server that stops
// answering (Speech Dispatcher deadlocks when its sound output fails) would
// hold the caller for ever, and Ctrl+C with it. The watch breaks the
// connection's socket when no answer has come in time or Ctrl+C arrives:
// libspeechd's reading thread then sees the connection end, and the request
// waiting on it returns with a failure.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace linux_speech {

class RequestWatch {
  public:
    // How a watched request ended.
    enum class Outcome {
        returned,
        // The socket was broken: no answer within the patience.
        no_answer,
        // The socket was broken: Ctrl+C arrived (its record is left for the
        // caller to raise).
        interrupted,
    };

    // Starts the watch's thread, which sleeps while no request runs. Throws
    // std::system_error when it cannot be started.
    explicit RequestWatch(std::chrono::milliseconds patience);
    ~RequestWatch();
    RequestWatch(const RequestWatch&) = delete;
    RequestWatch& operator=(const RequestWatch&) = delete;

    // Runs `request`, on this thread, while the watch guards `socket`.
    Outcome run(int socket, const std::function<void()>& request);

  private:
    void watch();

    const std::chrono::milliseconds patience_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool armed_ = false;
    bool stopping_ = false;
    int socket_ = -1;
    std::chrono::steady_clock::time_point deadline_;
    Outcome outcome_ = Outcome::returned;
    // Last: it starts once the rest is ready.
    std::thread thread_;
};

}  // namespace linux_speech
