/*
 * Parses printf-style placeholders and replaces them with the texts of arguments. `parseSpec`
 * reads the syntax for both public functions: `placeholderSignature` gives up on a template it
 * cannot read, while `formatPrintf` keeps the unreadable part as text. `argumentText` converts a
 * value by its own type and the conversion character, then `padded` applies the width. Both
 * functions number placeholders without a position from 1 and must keep doing so alike, or a
 * signature would no longer describe what gets filled.
 */
#include "localization/PrintfFormat.hpp"

#include <cmath>
#include <limits>

namespace sorvane {

namespace {

struct Spec {
    qsizetype begin = 0; // index of '%'
    qsizetype end = 0;   // one past the conversion character
    int position = 0;    // explicit argument position, 0 when sequential
    bool leftAlign = false;
    bool zeroPad = false;
    bool plus = false;
    bool space = false;
    bool group = false;
    int width = 0;
    // -1 means no precision was written; "%.f" gives 0, which shows no decimals.
    int precision = -1;
    QChar conversion;
};

// Also decides which conversions exist: `parseSpec` rejects a character that has no kind here.
std::optional<PlaceholderKind> kindOf(QChar conversion) {
    switch (conversion.unicode()) {
    case '@':
    case 's':
    case 'S': return PlaceholderKind::object;
    case 'd':
    case 'i':
    case 'u':
    case 'D':
    case 'U': return PlaceholderKind::integer;
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G': return PlaceholderKind::floating;
    default: return std::nullopt;
    }
}

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Reads a run of digits, saturating instead of overflowing on absurd lengths.
int readNumber(const QString& t, qsizetype& i) {
    int value = 0;
    while (i < t.size() && isDigit(t.at(i))) {
        // The test comes before the multiplication, so the result stays below 1000000. Further
        // digits are consumed but not counted: "1234567" gives 123456.
        if (value < 100000) value = value * 10 + (t.at(i).unicode() - '0');
        ++i;
    }
    return value;
}

// Parses the placeholder that starts at `begin` (a '%' that is not part of "%%"). Returns nothing when the
// characters after it do not form a placeholder; the caller then keeps the '%' as text.
std::optional<Spec> parseSpec(const QString& t, qsizetype begin) {
    Spec spec;
    spec.begin = begin;
    qsizetype i = begin + 1;
    // A leading 0 is left for the flags, as in "%05d". A number counts as a position only when '$'
    // follows; otherwise `i` stays put and the digits are read again as the width.
    if (i < t.size() && isDigit(t.at(i)) && t.at(i) != u'0') {
        qsizetype j = i;
        const int number = readNumber(t, j);
        if (j < t.size() && t.at(j) == u'$') {
            spec.position = number;
            i = j + 1;
        }
    }
    // Flags may come in any order, and '#' is accepted without effect. Since a space is a flag,
    // "5% done" contains the placeholder "% d"; a literal percent sign there must be written "%%".
    for (; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c == u'-')
            spec.leftAlign = true;
        else if (c == u'0')
            spec.zeroPad = true;
        else if (c == u'+')
            spec.plus = true;
        else if (c == u' ')
            spec.space = true;
        else if (c == u'\'')
            spec.group = true;
        else if (c == u'#')
            continue;
        else
            break;
    }
    spec.width = readNumber(t, i);
    if (i < t.size() && t.at(i) == u'.') {
        ++i;
        spec.precision = readNumber(t, i);
    }
    while (i < t.size() && QStringView(u"hlqLzjt").contains(t.at(i))) ++i;
    // Length modifiers have been skipped, because an argument carries its own type. A width given
    // as '*' is not read, so "%*d" ends here as no placeholder.
    if (i >= t.size() || !kindOf(t.at(i))) return std::nullopt;
    spec.conversion = t.at(i);
    spec.end = i + 1;
    return spec;
}

QString integerText(qint64 value, const Spec& spec, const QLocale& locale) {
    QString digits;
    if (spec.group) {
        QLocale grouping = locale;
        // Clears options on the copy that could suppress the separators, so 1234567 becomes
        // "1,234,567" in en_US.
        grouping.setNumberOptions(QLocale::DefaultNumberOptions);
        digits = grouping.toString(value);
    } else {
        digits = QString::number(value);
    }
    // A negative value already has its minus sign; for the others '+' wins over a space.
    if (value >= 0 && spec.plus)
        digits.prepend(u'+');
    else if (value >= 0 && spec.space)
        digits.prepend(u' ');
    return digits;
}

QString floatingText(double value, const Spec& spec, const QLocale& locale) {
    QLocale plain = locale;
    // `QLocale` groups digits by default, so grouping has to be switched off unless the flag asks
    // for it.
    plain.setNumberOptions(spec.group ? QLocale::DefaultNumberOptions : QLocale::OmitGroupSeparator);
    // Six decimals are the printf default: 2.5 with "%f" gives "2.500000" in en_US.
    const int precision = spec.precision < 0 ? 6 : spec.precision;
    char format = 'f';
    switch (spec.conversion.unicode()) {
    case 'e': format = 'e'; break;
    case 'E': format = 'E'; break;
    case 'g': format = 'g'; break;
    case 'G': format = 'G'; break;
    default: break;
    }
    QString text = plain.toString(value, format, precision);
    if (value >= 0 && spec.plus)
        text.prepend(u'+');
    else if (value >= 0 && spec.space)
        text.prepend(u' ');
    return text;
}

QString argumentText(const FormatArgument& argument, const Spec& spec, const QLocale& locale) {
    const auto kind = kindOf(spec.conversion);
    return std::visit(
        [&](const auto& value) -> QString {
            using T = std::decay_t<decltype(value)>;
            // A text is returned whole for every conversion; neither precision nor number flags
            // apply to it.
            if constexpr (std::is_same_v<T, QString>) {
                return value;
            } else if constexpr (std::is_same_v<T, qint64>) {
                if (kind == PlaceholderKind::floating)
                    return floatingText(static_cast<double>(value), spec, locale);
                if (kind == PlaceholderKind::integer) return integerText(value, spec, locale);
                return QString::number(value);
            } else {
                // The bound lies below 2^63, about 9.22e18, which keeps the cast to `qint64`
                // defined. With "%d", 3.0 shows as "3", while 3.5 is not cut off but reaches the
                // last line and shows as "3.5".
                const bool whole =
                    std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < 9.0e18;
                if (kind == PlaceholderKind::integer && whole) {
                    return integerText(static_cast<qint64>(value), spec, locale);
                }
                if (kind == PlaceholderKind::floating) return floatingText(value, spec, locale);
                // This many significant digits are enough to read the same double back.
                return QString::number(value, 'g', std::numeric_limits<double>::max_digits10);
            }
        },
        argument.value());
}

QString padded(QString text, const Spec& spec) {
    // The width counts UTF-16 units, and a longer text is never shortened.
    const qsizetype missing = spec.width - text.size();
    if (missing <= 0) return text;
    if (spec.leftAlign) return text + QString(missing, u' ');
    const bool numeric = kindOf(spec.conversion) != PlaceholderKind::object;
    if (spec.zeroPad && numeric) {
        // Zeros go between the sign and the digits: -42 with "%05d" lacks two characters and
        // becomes "-0042".
        const qsizetype signLength = (!text.isEmpty() && (text[0] == u'-' || text[0] == u'+')) ? 1 : 0;
        return text.left(signLength) + QString(missing, u'0') + text.mid(signLength);
    }
    return QString(missing, u' ') + text;
}

} // namespace

FormatArgument FormatArgument::fromVariant(const QVariant& value) {
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort: return FormatArgument(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: return FormatArgument(value.toDouble());
    // A bool ends up here too and shows as "true" or "false".
    default: return FormatArgument(value.toString());
    }
}

std::optional<std::map<int, PlaceholderKind>> placeholderSignature(const QString& templ) {
    std::map<int, PlaceholderKind> signature;
    int next = 1;
    for (qsizetype i = 0; i < templ.size(); ++i) {
        if (templ.at(i) != u'%') continue;
        if (i + 1 < templ.size() && templ.at(i + 1) == u'%') {
            ++i;
            continue;
        }
        const auto spec = parseSpec(templ, i);
        if (!spec) return std::nullopt;
        // An explicit position does not advance `next`. "%2$@ %1$d" therefore has the same
        // signature as "%d %@": 1 is an integer, 2 an object.
        const int position = spec->position > 0 ? spec->position : next++;
        const PlaceholderKind kind = *kindOf(spec->conversion);
        // A position may be used repeatedly as long as its kind stays the same.
        const auto [it, inserted] = signature.emplace(position, kind);
        if (!inserted && it->second != kind) return std::nullopt;
        i = spec->end - 1;
    }
    return signature;
}

QString formatPrintf(const QString& templ, const QList<FormatArgument>& arguments, const QLocale& locale) {
    QString out;
    out.reserve(templ.size());
    int next = 1;
    // Index of the first template character not yet copied to `out`.
    qsizetype literalStart = 0;
    for (qsizetype i = 0; i < templ.size(); ++i) {
        if (templ.at(i) != u'%') continue;
        if (i + 1 < templ.size() && templ.at(i + 1) == u'%') {
            // Copies the run including the first '%' and skips the second: "a%%b" adds "a%" here,
            // and "b" follows with the next run.
            out.append(QStringView(templ).sliced(literalStart, i + 1 - literalStart));
            literalStart = i + 2;
            ++i;
            continue;
        }
        const auto spec = parseSpec(templ, i);
        if (!spec) continue; // a lone '%' stays in the literal run
        out.append(QStringView(templ).sliced(literalStart, i - literalStart));
        const int position = spec->position > 0 ? spec->position : next++;
        // A placeholder without an argument has still used up its sequential number. With 7 and
        // "x", "%2$@: %1$d" gives "x: 7".
        if (position <= arguments.size()) {
            out.append(padded(argumentText(arguments.at(position - 1), *spec, locale), *spec));
        } else {
            out.append(QStringView(templ).sliced(spec->begin, spec->end - spec->begin));
        }
        literalStart = spec->end;
        // One less than the end, because the loop's increment moves on to the character after the
        // placeholder.
        i = spec->end - 1;
    }
    // Adds the text after the last placeholder, or the whole template if it had none.
    out.append(QStringView(templ).sliced(literalStart));
    return out;
}

} // namespace sorvane
