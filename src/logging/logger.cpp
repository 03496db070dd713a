/*
 * Implements Logger, whose level and destination sit behind its own mutex, and get_logger, which
 * keeps one Logger per name in a static map for the life of the process.
 */
#include "logging/logger.hpp"

#include <map>
#include <memory>

namespace logging {

void Logger::log(Level level, const std::string& message) {
    Destination destination;
    {
        std::lock_guard lock(mutex_);
        // Levels compare by number: Info (20) is dropped under the default Warning (30).
        if (!destination_ || static_cast<int>(level) < static_cast<int>(level_)) return;
        // Copied so the destination runs outside the lock; a destination that logs or sets a
        // destination does not deadlock.
        destination = destination_;
    }
    destination(Record{name_, level, message});
}

void Logger::set_destination(Destination destination) {
    std::lock_guard lock(mutex_);
    destination_ = std::move(destination);
}

void Logger::set_level(Level level) {
    std::lock_guard lock(mutex_);
    level_ = level;
}

Logger& get_logger(const std::string& name) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<Logger>> loggers;
    std::lock_guard lock(mutex);
    // operator[] inserts a null pointer on first use; unique_ptr keeps each Logger's address
    // stable as the map grows, and none is removed.
    auto& logger = loggers[name];
    if (!logger) logger = std::make_unique<Logger>(name);
    return *logger;
}

}  // namespace logging
