/*
 * Stores the settings as one JSON object by giving QSettings its own reader and writer for such
 * files. QSettings calls readJson when it loads a file and writeJson when it saves one; these two
 * handle the top-level keys and leave each value to fromJson and toJson, which call themselves for
 * nested lists and maps. Both constructors look for a failed load before the object can be used,
 * so a damaged file is dealt with ahead of the first write. After that the getters answer from
 * QSettings, and each change is followed by a sync.
 */
#include "app/model/JsonSettingsStore.hpp"

#include <cmath>

#include <QDateTime>
#include <QIODevice>
#include <QStringList>

#include <QLoggingCategory>

#include <nlohmann/json.hpp>

#include "cleanup/DamagedFile.hpp"
#include "core/BoundedJson.hpp"

namespace sorvane {

namespace {

Q_LOGGING_CATEGORY(settingsLog, "settings")

using nlohmann::json;

// Shared by toJson and fromJson: with different spellings, stored dates would come back as maps.
constexpr const char* dateTag = "$date";

// A value with no JSON form becomes null, which fromJson turns into an invalid variant; the key
// itself stays in the file.
json toJson(const QVariant& value) {
    switch (value.metaType().id()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr: return nullptr;
    case QMetaType::Bool: return value.toBool();
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::SChar: return value.toLongLong();
    // Unsigned types have their own branch because a value above 2^63-1 does not fit toLongLong.
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar: return value.toULongLong();
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        // JSON has no way to write NaN or an infinity.
        if (!std::isfinite(number)) return nullptr;
        return number;
    }
    case QMetaType::QString: return value.toString().toStdString();
    case QMetaType::QDateTime:
        return json{{dateTag, value.toDateTime().toUTC().toString(Qt::ISODateWithMs).toStdString()}};
    // A QStringList comes back from the file as a QVariantList of texts, so readers of a list must
    // accept both types.
    case QMetaType::QStringList: {
        json array = json::array();
        for (const QString& text : value.toStringList()) array.push_back(text.toStdString());
        return array;
    }
    case QMetaType::QVariantList: {
        json array = json::array();
        for (const QVariant& element : value.toList()) array.push_back(toJson(element));
        return array;
    }
    case QMetaType::QVariantMap: {
        json object = json::object();
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            object[it.key().toStdString()] = toJson(it.value());
        return object;
    }
    case QMetaType::QVariantHash: {
        json object = json::object();
        const QVariantHash hash = value.toHash();
        for (auto it = hash.cbegin(); it != hash.cend(); ++it)
            object[it.key().toStdString()] = toJson(it.value());
        return object;
    }
    // Types not listed above are kept as text where Qt can convert them, and they are read back as
    // plain text, not as their old type.
    default:
        if (value.canConvert<QString>()) return value.toString().toStdString();
        return nullptr;
    }
}

// Not an exact inverse of toJson: integers lose their width, Float comes back as Double and a hash
// as a map.
QVariant fromJson(const json& value) {
    switch (value.type()) {
    case json::value_t::boolean: return value.get<bool>();
    case json::value_t::number_integer: return QVariant::fromValue(value.get<qint64>());
    // The JSON parser marks whole numbers without a minus sign as unsigned, so a stored 5 arrives
    // here while -5 takes the case above. Both become qint64; only values above 2^63-1 stay
    // quint64.
    case json::value_t::number_unsigned: {
        const auto number = value.get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) {
            return QVariant::fromValue(static_cast<qint64>(number));
        }
        return QVariant::fromValue(static_cast<quint64>(number));
    }
    case json::value_t::number_float: return value.get<double>();
    case json::value_t::string: return QString::fromStdString(value.get<std::string>());
    case json::value_t::array: {
        QVariantList list;
        for (const json& element : value) list.append(fromJson(element));
        return list;
    }
    case json::value_t::object: {
        // Only an object with the date tag as its single member, holding a text, can be a date.
        // With a second member, or a text that does not parse as a date, it is read as an ordinary
        // map.
        if (value.size() == 1 && value.contains(dateTag) && value[dateTag].is_string()) {
            const QDateTime date = QDateTime::fromString(
                QString::fromStdString(value[dateTag].get<std::string>()), Qt::ISODateWithMs);
            if (date.isValid()) return date;
        }
        QVariantMap map;
        for (const auto& [key, element] : value.items())
            map.insert(QString::fromStdString(key), fromJson(element));
        return map;
    }
    default: return {};
    }
}

// Returning false makes QSettings report FormatError, the status keepDamagedFileAside looks for.
// Valid JSON that is not an object, such as a bare list, is refused too, since it has no keys.
// Nested objects are not flattened: each stays one map value under its top-level key.
bool readJson(QIODevice& device, QSettings::SettingsMap& map) {
    const QByteArray bytes = device.readAll();
    const auto document =
        parseBoundedJson(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!document || !document->is_object()) return false;
    for (const auto& [key, value] : document->items())
        map.insert(QString::fromStdString(key), fromJson(value));
    return true;
}

bool writeJson(QIODevice& device, const QSettings::SettingsMap& map) {
    json document = json::object();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        document[it.key().toStdString()] = toJson(it.value());
    // With `replace`, bytes that are not valid UTF-8 become the replacement character; the default
    // handler would throw an exception through QSettings.
    const std::string text = document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
    // A partial write counts as a failure, which QSettings is told through the result.
    return device.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
}

} // namespace

// The static local registers the format on the first call, and later calls return the same value;
// registering again would create a further format.
QSettings::Format JsonSettingsStore::format() {
    static const QSettings::Format registered =
        QSettings::registerFormat(QStringLiteral("json"), readJson, writeJson);
    return registered;
}

JsonSettingsStore::JsonSettingsStore()
    : settings_(std::make_unique<QSettings>(format(), QSettings::UserScope, QStringLiteral("Sorvane"),
                                            QStringLiteral("Sorvane"))) {
    keepDamagedFileAside();
}

JsonSettingsStore::JsonSettingsStore(const QString& filePath)
    : settings_(std::make_unique<QSettings>(filePath, format())) {
    keepDamagedFileAside();
}

// Must run after QSettings has loaded the file, as the status is not known earlier. The free
// function of the same name does the moving; it needs its namespace in the call because this
// member hides it.
void JsonSettingsStore::keepDamagedFileAside() {
    if (settings_->status() != QSettings::FormatError) return;
    const QString file = settings_->fileName();
    // The next write would replace the file, and every setting in it with the defaults.
    const auto kept = sorvane::keepDamagedFileAside(file.toStdString());
    // The constructor still succeeds here, and the store goes on with the QSettings it already
    // has.
    if (!kept) {
        qCWarning(settingsLog).noquote() << "the settings file" << file
                                         << "does not parse and could not be kept aside";
        return;
    }
    qCWarning(settingsLog).noquote() << "the settings file" << file << "does not parse; kept aside as"
                                     << QString::fromStdString(kept->string());
    // The old object still carries the format error. A new one on the same path finds the file
    // gone and starts empty, so readers get their defaults. Opening by path works for both
    // constructors.
    settings_ = std::make_unique<QSettings>(file, format());
}

JsonSettingsStore::~JsonSettingsStore() = default;

bool JsonSettingsStore::contains(QAnyStringView key) const {
    return settings_->contains(key);
}

QVariant JsonSettingsStore::value(QAnyStringView key) const {
    return settings_->value(key);
}

void JsonSettingsStore::setValue(QAnyStringView key, const QVariant& value) {
    settings_->setValue(key, value);
    // Written at once, so that a crash never loses a choice the user made.
    settings_->sync();
}

// QSettings also removes the keys below this one: removing "a" takes "a/b" with it.
void JsonSettingsStore::remove(QAnyStringView key) {
    settings_->remove(key);
    settings_->sync();
}

QString JsonSettingsStore::fileName() const {
    return settings_->fileName();
}

} // namespace sorvane
