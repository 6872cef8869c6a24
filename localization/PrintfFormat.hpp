#pragma once

#include <concepts>
#include <map>
#include <optional>
#include <variant>

#include <QList>
#include <QLocale>
#include <QString>
#include <QVariant>

namespace sorvane {

// One value put into a text template: a text, an integer or a floating-point number.
class FormatArgument {
public:
    FormatArgument(QString text) : value_(std::move(text)) {}
    FormatArgument(const char16_t* text) : value_(QString::fromUtf16(text)) {}
    template <std::integral I>
    requires(!std::same_as<I, bool> && !std::same_as<I, char>) FormatArgument(I number)
        : value_(static_cast<qint64>(number)) {}
    FormatArgument(double number) : value_(number) {}

    // Numbers stay numbers; everything else takes its text form. Views hand their arguments over this way.
    static FormatArgument fromVariant(const QVariant& value);

    [[nodiscard]] const std::variant<QString, qint64, double>& value() const { return value_; }

private:
    std::variant<QString, qint64, double> value_;
};

// What a placeholder asks for.
enum class PlaceholderKind { object, integer, floating };

// The placeholders of a template by argument position (from 1), or nothing when the template holds a
// conversion that is not understood, or asks for one position as two different kinds.
std::optional<std::map<int, PlaceholderKind>> placeholderSignature(const QString& templ);

// Fills a printf-style template ("%@", "%d", "%ld", "%.1f", "%1$@", "%%", …) in one pass: an argument's text
// is never read as a template. A placeholder without an argument stays as written, an argument of another
// kind is shown in its own form, and an unknown conversion is kept literally, so a faulty translation stays
// readable. Integers are not grouped unless the "'" flag asks; decimals use the locale's separator.
QString formatPrintf(const QString& templ, const QList<FormatArgument>& arguments, const QLocale& locale);

} // namespace sorvane
