#pragma once

#include <string_view>

namespace sorvane {

enum class LogLevel { debug, info, warning, error };

// The libraries log through one sink that each program sets once at start-up: the application maps
// it to its logging categories, the helper to syslog. Until then messages go nowhere.
using LogSink = void (*)(LogLevel level, std::string_view category, std::string_view message);

// Pass nullptr to drop messages again.
void setLogSink(LogSink sink) noexcept;

void writeLog(LogLevel level, std::string_view category, std::string_view message) noexcept;

inline void logDebug(std::string_view category, std::string_view message) noexcept {
    writeLog(LogLevel::debug, category, message);
}

// A sink for programs without a logging framework of their own; the message is an argument of a
// fixed format, never the format.
void syslogSink(LogLevel level, std::string_view category, std::string_view message);

} // namespace sorvane
