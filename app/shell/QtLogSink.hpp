#pragma once

#include <string_view>

#include "core/Log.hpp"

namespace sorvane {

// Sends the libraries' log lines to Qt logging under a category of the same name, so they reach the
// journal and QT_LOGGING_RULES like the application's own lines.
void qtLogSink(LogLevel level, std::string_view category, std::string_view message);

} // namespace sorvane
