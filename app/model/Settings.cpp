/*
 * Reads stored values by their exact type, so that one of an unexpected type gives a fallback, no
 * value or an empty list instead of a converted guess. The exception is lenientBoolean, which
 * accepts numbers and texts as well.
 */
#include "app/model/Settings.hpp"

namespace sorvane {

bool lenientBoolean(const QVariant& value) {
    switch (value.metaType().id()) {
    case QMetaType::Bool: return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort: return value.toLongLong() != 0 || value.toULongLong() != 0;
    case QMetaType::Double:
    case QMetaType::Float: return value.toDouble() != 0.0;
    case QMetaType::QString: {
        const QString text = value.toString().trimmed();
        if (text.compare(u"yes", Qt::CaseInsensitive) == 0 ||
            text.compare(u"true", Qt::CaseInsensitive) == 0) {
            return true;
        }
        // The text's leading integer, as "12abc" gives 12: optional sign, then digits.
        qsizetype i = 0;
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) ++i;
        // No number is built, so a long row of digits cannot overflow. For "-07x" the sign and the
        // 0 are passed over and the 7 gives true; "00" and "x1" give false.
        for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
            if (text[i] != u'0') return true;
        }
        return false;
    }
    // A missing value arrives here as an invalid variant, so it reads as false.
    default: return false;
    }
}

bool Settings::boolean(QAnyStringView key, bool fallback) const {
    const QVariant stored = store_.value(key);
    // The type is checked first because QVariant would convert: the text "no" would become true.
    return stored.metaType().id() == QMetaType::Bool ? stored.toBool() : fallback;
}

std::optional<QDateTime> Settings::date(QAnyStringView key) const {
    const QVariant stored = store_.value(key);
    if (stored.metaType().id() != QMetaType::QDateTime) return std::nullopt;
    const QDateTime value = stored.toDateTime();
    if (!value.isValid()) return std::nullopt;
    return value;
}

QStringList Settings::textList(QAnyStringView key) const {
    const QVariant stored = store_.value(key);
    QStringList texts;
    // A list set in this session may still be a QStringList, while one loaded from JSON is a
    // QVariantList.
    if (stored.metaType().id() == QMetaType::QStringList) return stored.toStringList();
    if (stored.metaType().id() != QMetaType::QVariantList) return texts;
    for (const QVariant& element : stored.toList()) {
        if (element.metaType().id() == QMetaType::QString) texts.append(element.toString());
    }
    return texts;
}

} // namespace sorvane
