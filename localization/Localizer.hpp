#pragma once

#include <initializer_list>
#include <memory>

#include <QList>
#include <QLocale>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include "localization/AppLanguage.hpp"
#include "localization/LocalizationBundle.hpp"
#include "localization/PrintfFormat.hpp"
#include "localization/StringsFile.hpp"

namespace sorvane {

// Text lookup in one interface language: the language's table, then English, then the key itself.
// Immutable and cheap to copy, so any thread may use it; a change of language builds a new one.
class Localizer {
    Q_GADGET
    Q_PROPERTY(QString code READ code CONSTANT)
    Q_PROPERTY(QString localeIdentifier READ localeIdentifier CONSTANT)

public:
    // English without tables: every lookup answers its key.
    Localizer();
    // Reads the tables from this process's bundle, which must exist.
    Localizer(AppLanguage language, const QStringList& preferredLanguages);
    Localizer(AppLanguage language, const QStringList& preferredLanguages, const LocalizationBundle& bundle);
    // For code that needs a localizer without files, such as the tests of the screens' presenters.
    static Localizer fromTables(const QString& code, StringTable table, StringTable fallback);

    // "en" or "zh-Hans"; for `system` only the first preferred language counts.
    static QString resolveCode(AppLanguage language, const QStringList& preferredLanguages);
    // "zh_Hans_CN" for "zh-Hans", "en_US" for every other code.
    static QString localeIdentifier(const QString& code);
    // The desktop's preferred interface languages, most preferred first.
    static QStringList systemPreferredLanguages();

    [[nodiscard]] const QString& code() const { return code_; }
    [[nodiscard]] QString localeIdentifier() const { return localeIdentifier(code_); }
    [[nodiscard]] QLocale locale() const { return QLocale(localeIdentifier()); }
    [[nodiscard]] const StringTable& table() const { return *table_; }
    [[nodiscard]] const StringTable& fallback() const { return *fallback_; }

    Q_INVOKABLE QString string(const QString& key) const;
    [[nodiscard]] QString format(const QString& key, const QList<FormatArgument>& arguments) const;
    [[nodiscard]] QString format(const QString& key, std::initializer_list<FormatArgument> arguments) const {
        return format(key, QList<FormatArgument>(arguments));
    }
    Q_INVOKABLE QString format(const QString& key, const QVariantList& arguments) const;
    // The key itself for a count of exactly 1, else the key followed by ".many"; formatted with the count.
    Q_INVOKABLE QString plural(const QString& key, qint64 count) const;

private:
    Localizer(QString code, std::shared_ptr<const StringTable> table,
              std::shared_ptr<const StringTable> fallback);

    QString code_;
    std::shared_ptr<const StringTable> table_;
    std::shared_ptr<const StringTable> fallback_;
};

} // namespace sorvane

Q_DECLARE_METATYPE(sorvane::Localizer)
