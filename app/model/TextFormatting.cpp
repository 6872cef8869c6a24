/*
 * Builds display texts from numbers, dates and reason words for the localizer passed in. ICU words
 * the relative dates and percentages, while the localizer supplies counts and fixed phrases. ICU
 * objects are made afresh in each call, and when ICU reports a failure the function returns a
 * plain text instead of an error.
 */
#include "app/model/TextFormatting.hpp"

#include <array>
#include <cmath>
#include <memory>

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

#include "core/ByteCount.hpp"
#include "scanning/DesktopEntry.hpp"

namespace sorvane {

namespace {

icu::Locale icuLocale(const Localizer& t) {
    return icu::Locale(t.localeIdentifier().toLatin1().constData());
}

// Both types hold UTF-16, so the units are copied without conversion. The length is passed because
// the ICU buffer need not end in a null.
QString toQString(const icu::UnicodeString& text) {
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

struct UnitStep {
    UCalendarDateFields field;
    URelativeDateTimeUnit unit;
};

// Ordered from largest to smallest: relativeDate stops at the first unit that differs, so another
// order would change its answers.
constexpr std::array<UnitStep, 7> unitSteps{{
    {UCAL_YEAR, UDAT_REL_UNIT_YEAR},
    {UCAL_MONTH, UDAT_REL_UNIT_MONTH},
    {UCAL_WEEK_OF_YEAR, UDAT_REL_UNIT_WEEK},
    {UCAL_DATE, UDAT_REL_UNIT_DAY},
    {UCAL_HOUR_OF_DAY, UDAT_REL_UNIT_HOUR},
    {UCAL_MINUTE, UDAT_REL_UNIT_MINUTE},
    {UCAL_SECOND, UDAT_REL_UNIT_SECOND},
}};

} // namespace

QString formatCount(const Localizer& t, qint64 count) {
    return t.locale().toString(count);
}

QString relativeDate(const Localizer& t, const QDateTime& date, const QDateTime& now) {
    const icu::Locale locale = icuLocale(t);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(locale, status));
    if (U_FAILURE(status)) return date.toString(Qt::ISODate);
    calendar->setTime(static_cast<UDate>(now.toMSecsSinceEpoch()), status);
    const auto target = static_cast<UDate>(date.toMSecsSinceEpoch());

    // Each difference advances the calendar by what it counted, so the next unit measures the remainder.
    double amount = 0;
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    for (const UnitStep& step : unitSteps) {
        // Whole units only, negative for a past date. From 1 March 10:00 to 4 March 13:00, years,
        // months and weeks give 0 and days give 3; the remaining three hours are dropped.
        const int32_t difference = calendar->fieldDifference(target, step.field, status);
        if (U_FAILURE(status)) return date.toString(Qt::ISODate);
        if (difference != 0) {
            amount = difference;
            unit = step.unit;
            break;
        }
    }
    // "In 0 seconds" reads as a promise: a date within the same second as now was just now.
    if (amount == 0) return t.string(QStringLiteral("common.justNow"));
    icu::RelativeDateTimeFormatter formatter(locale, nullptr, UDAT_STYLE_LONG, UDISPCTX_CAPITALIZATION_NONE,
                                             status);
    icu::UnicodeString text;
    // The numeric form keeps the count, so -1 day is "1 day ago" and not "yesterday".
    formatter.formatNumeric(amount, unit, text, status);
    // One check covers the constructor and the formatting, since ICU calls do nothing once the
    // status holds a failure.
    if (U_FAILURE(status)) return date.toString(Qt::ISODate);
    return toQString(text);
}

QString formatPercent(const Localizer& t, double fraction) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> formatter(
        icu::NumberFormat::createPercentInstance(icuLocale(t), status));
    if (U_FAILURE(status)) return QString::number(std::round(fraction * 100)) + u'%';
    formatter->setMaximumFractionDigits(0);
    icu::UnicodeString text;
    formatter->format(fraction, text);
    return toQString(text);
}

QString skipReasonText(const Localizer& t, const QString& reason) {
    const QString key = QStringLiteral("skip.") + reason;
    const QString text = t.string(key);
    // A lookup that gives back its own key is taken to mean that no text exists for the reason.
    return text == key ? t.string(QStringLiteral("skip.error")) : text;
}

QString formatFileBytes(const Localizer& t, qint64 bytes) {
    if (bytes == 0) return t.string(QStringLiteral("bytes.zero"));
    return QString::fromStdString(formatByteCount(bytes));
}

QString formatMemoryBytes(const Localizer& t, qint64 bytes) {
    if (bytes == 0) return t.string(QStringLiteral("bytes.zeroMemory"));
    const QString sign = bytes < 0 ? QStringLiteral("-") : QString();
    // Taken as a double so that the lowest qint64, which has no positive counterpart, is never
    // negated as an integer.
    const double magnitude = std::fabs(static_cast<double>(bytes));
    if (magnitude < 1024.0) {
        const qint64 whole = bytes < 0 ? -bytes : bytes;
        return sign + QString::number(whole) +
               (whole == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
    }
    static constexpr std::array<const char16_t*, 6> units{u"KiB", u"MiB", u"GiB", u"TiB", u"PiB", u"EiB"};
    // Kilobytes are whole, megabytes carry one decimal, larger units two: as for sizes on disk.
    static constexpr std::array<int, 6> decimals{0, 1, 2, 2, 2, 2};
    double value = magnitude / 1024.0;
    std::size_t unit = 0;
    while (unit + 1 < units.size()) {
        const double scale = std::pow(10.0, decimals[unit]);
        // Tests the value as it will be shown. 1,048,575 bytes are 1023.999 KiB, which would print
        // as "1024 KiB"; the rounded test moves on to MiB and gives "1 MiB". The last unit has no
        // successor, so the loop ends there.
        if (std::round(value * scale) / scale < 1024.0) break;
        value /= 1024.0;
        ++unit;
    }
    QString number = QString::number(value, 'f', decimals[unit]);
    // Zeros are cut only after a decimal point: "1.50" becomes "1.5" and "2.00" becomes "2", but
    // "100" must keep its zeros.
    if (number.contains(u'.')) {
        while (number.endsWith(u'0')) number.chop(1);
        if (number.endsWith(u'.')) number.chop(1);
    }
    return sign + number + u' ' + QString::fromUtf16(units[unit]);
}

std::vector<std::string> entryLocales(const Localizer& t) {
    // Desktop entries write locales with an underscore, so the interface code is mapped and not
    // passed on.
    return DesktopEntry::localeVariants(t.code() == QLatin1StringView("zh-Hans") ? "zh_CN" : "en_US");
}

} // namespace sorvane
