#include "core/Log.hpp"

#include <atomic>
#include <syslog.h>

namespace sorvane {
namespace {

// The one piece of global mutable state: set once at start-up, read from any thread.
std::atomic<LogSink> currentSink{nullptr};

int priority(LogLevel level) {
    switch (level) {
    case LogLevel::debug:
        return LOG_DEBUG;
    case LogLevel::info:
        return LOG_INFO;
    case LogLevel::warning:
        return LOG_WARNING;
    case LogLevel::error:
        return LOG_ERR;
    }
    return LOG_ERR;
}

} // namespace

void setLogSink(LogSink sink) noexcept {
    currentSink.store(sink, std::memory_order_release);
}

void writeLog(LogLevel level, std::string_view category, std::string_view message) noexcept {
    if (const LogSink sink = currentSink.load(std::memory_order_acquire)) {
        try {
            sink(level, category, message);
        } catch (...) {
            // Logging never takes the caller down.
        }
    }
}

void syslogSink(LogLevel level, std::string_view category, std::string_view message) {
    syslog(priority(level), "%.*s: %.*s", static_cast<int>(category.size()), category.data(),
           static_cast<int>(message.size()), message.data());
}

} // namespace sorvane
