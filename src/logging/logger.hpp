// Named loggers. A component takes its logger by name and hands it records
// whose text it has already formatted; a record goes to the logger's
// destination when one is set and the record's level reaches the logger's
// level. No logger has a destination unless one is set, so by default
// nothing is written anywhere.
#pragma once

#include <functional>
#include <mutex>
#include <string>

namespace logging {

enum class Level { Debug = 10, Info = 20, Warning = 30, Error = 40 };

struct Record {
    std::string logger;
    Level level;
    std::string message;
};

using Destination = std::function<void(const Record&)>;

class Logger {
  public:
    explicit Logger(std::string name) : name_(std::move(name)) {}
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    const std::string& name() const noexcept { return name_; }

    void log(Level level, const std::string& message);
    void debug(const std::string& message) { log(Level::Debug, message); }

    // Where records go from now on; an empty destination sends them nowhere.
    void set_destination(Destination destination);
    // The least level passed on; Warning until set, so debug records are
    // not wanted by default.
    void set_level(Level level);

  private:
    const std::string name_;
    std::mutex mutex_;
    Destination destination_;
    Level level_ = Level::Warning;
};

// The logger named `name`: the same one at every call with that name.
Logger& get_logger(const std::string& name);

}  // namespace logging
