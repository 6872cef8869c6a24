/*
 * Forwards a log line to Qt under a category made on first use and kept until the program ends.
 * The category's own switches decide per level whether the line is passed on.
 */
#include "app/shell/QtLogSink.hpp"

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <QLoggingCategory>
#include <QMessageLogger>

namespace sorvane {
namespace {

// A category keeps a pointer to its name, so each name lives as long as its category: the map's keys
// never move.
const QLoggingCategory& categoryNamed(std::string_view name) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<QLoggingCategory>, std::less<>> categories;
    const std::lock_guard lock(mutex);
    auto found = categories.find(name);
    if (found == categories.end()) {
        // The null entry goes in first because the category must point at the key stored in the
        // map, not at a passing string.
        found = categories.emplace(std::string(name), nullptr).first;
        found->second = std::make_unique<QLoggingCategory>(found->first.c_str());
    }
    return *found->second;
}

} // namespace

void qtLogSink(LogLevel level, std::string_view category, std::string_view message) {
    const QLoggingCategory& target = categoryNamed(category);
    const QMessageLogger logger(nullptr, 0, nullptr, target.categoryName());
    // A string_view need not end in a null, which %s requires; QByteArray adds one. Passing the
    // text as an argument keeps percent signs in it literal.
    const QByteArray text(message.data(), static_cast<qsizetype>(message.size()));
    switch (level) {
    case LogLevel::debug:
        if (target.isDebugEnabled()) logger.debug("%s", text.constData());
        break;
    case LogLevel::info:
        if (target.isInfoEnabled()) logger.info("%s", text.constData());
        break;
    case LogLevel::warning:
        if (target.isWarningEnabled()) logger.warning("%s", text.constData());
        break;
    case LogLevel::error:
        if (target.isCriticalEnabled()) logger.critical("%s", text.constData());
        break;
    }
}

} // namespace sorvane
