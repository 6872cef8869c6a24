#pragma once

#include <string>
#include <vector>

#include <QDateTime>
#include <QString>

#include "localization/Localizer.hpp"

namespace sorvane {

// Texts that follow the interface language rather than the desktop's: the locale is the localizer's
// ("zh_Hans_CN" for Chinese, else "en_US").

// An integer with the locale's digit grouping: 1234567 gives "1,234,567".
QString formatCount(const Localizer& t, qint64 count);

// How far the date lies from `now` in the largest calendar unit that differs (years, months, weeks, days,
// hours, minutes, seconds), in full words: "3 days ago", "in 2 hours", "3天前"; the same second is "just now".
QString relativeDate(const Localizer& t, const QDateTime& date,
                     const QDateTime& now = QDateTime::currentDateTime());

// A fraction as a whole percentage: 0.254 gives "25%".
QString formatPercent(const Localizer& t, double fraction);

// The display text of a clean-up's skip reason word: the text of "skip.<word>", or of "skip.error" when no
// table has one.
QString skipReasonText(const Localizer& t, const QString& reason);

// A size on disk in decimal units ("1.5 MB"), the one text every screen shares. Units and digits are the
// same in every language; only nothing ("Zero KB") is said in the interface language.
QString formatFileBytes(const Localizer& t, qint64 bytes);

// A size in memory in binary units, named as such so they are never read as the decimal units of sizes
// on disk: 1,073,741,824 bytes give "1 GiB", nothing "Zero KiB".
QString formatMemoryBytes(const Localizer& t, qint64 bytes);

// The locales whose names a desktop entry's "Name[…]" is looked up in, most specific first: the Chinese
// interface reads "zh_CN" and "zh", any other "en_US" and "en".
std::vector<std::string> entryLocales(const Localizer& t);

} // namespace sorvane
