/*
 * Chooses a language code, loads its table together with the English one, and answers lookups from
 * the two. `format` and `plural` get their template through `string`, so they fall back in the
 * same way. The tables are constant and held by shared pointers, so copies of a localizer share
 * them.
 */
#include "localization/Localizer.hpp"

namespace sorvane {

namespace {

constexpr QStringView englishCode = u"en";
constexpr QStringView chineseCode = u"zh-Hans";

} // namespace

Localizer::Localizer() : Localizer(englishCode.toString(), std::make_shared<const StringTable>(), nullptr) {}

Localizer::Localizer(AppLanguage language, const QStringList& preferredLanguages)
    : Localizer(language, preferredLanguages, LocalizationBundle::located()) {}

// The initialisers rely on the declaration order of the members: `code_` selects the table, and
// `fallback_` reuses `table_` for English instead of reading the same file twice.
Localizer::Localizer(AppLanguage language, const QStringList& preferredLanguages,
                     const LocalizationBundle& bundle)
    : code_(resolveCode(language, preferredLanguages)),
      table_(std::make_shared<const StringTable>(bundle.loadTable(code_))),
      fallback_(code_ == englishCode
                    ? table_
                    : std::make_shared<const StringTable>(bundle.loadTable(englishCode.toString()))) {}

// A null fallback means the table itself. It is taken from the member `table_`, already set by
// then, because the parameter has been moved from.
Localizer::Localizer(QString code, std::shared_ptr<const StringTable> table,
                     std::shared_ptr<const StringTable> fallback)
    : code_(std::move(code)), table_(std::move(table)), fallback_(fallback ? std::move(fallback) : table_) {}

Localizer Localizer::fromTables(const QString& code, StringTable table, StringTable fallback) {
    auto chosen = std::make_shared<const StringTable>(std::move(table));
    // For English the given `fallback` is ignored.
    if (code == englishCode) return Localizer(code, chosen, chosen);
    return Localizer(code, std::move(chosen), std::make_shared<const StringTable>(std::move(fallback)));
}

QString Localizer::resolveCode(AppLanguage language, const QStringList& preferredLanguages) {
    switch (language) {
    case AppLanguage::english: return englishCode.toString();
    case AppLanguage::simplifiedChinese: return chineseCode.toString();
    case AppLanguage::system: break;
    }
    // Any Chinese variant counts, so "zh-Hant-TW" also gives "zh-Hans". An empty list, or "en-US"
    // ahead of "zh-CN", gives English.
    const bool chinese =
        !preferredLanguages.isEmpty() && preferredLanguages.first().toLower().startsWith(u"zh");
    return (chinese ? chineseCode : englishCode).toString();
}

QString Localizer::localeIdentifier(const QString& code) {
    return code == chineseCode ? QStringLiteral("zh_Hans_CN") : QStringLiteral("en_US");
}

QStringList Localizer::systemPreferredLanguages() {
    return QLocale::system().uiLanguages();
}

QString Localizer::string(const QString& key) const {
    // A key that is present with an empty text counts as found and does not fall back.
    if (const auto it = table_->constFind(key); it != table_->cend()) return *it;
    if (const auto it = fallback_->constFind(key); it != fallback_->cend()) return *it;
    return key;
}

QString Localizer::format(const QString& key, const QList<FormatArgument>& arguments) const {
    // Numbers follow the chosen language's locale even when the template came from the English
    // table.
    return formatPrintf(string(key), arguments, locale());
}

QString Localizer::format(const QString& key, const QVariantList& arguments) const {
    QList<FormatArgument> converted;
    converted.reserve(arguments.size());
    for (const QVariant& argument : arguments) converted.append(FormatArgument::fromVariant(argument));
    return format(key, converted);
}

QString Localizer::plural(const QString& key, qint64 count) const {
    // Counts such as 0, 2 and -1 take the ".many" key. If neither table has it, the suffixed key
    // itself is shown; the bare key is not tried.
    return format(count == 1 ? key : key + QStringLiteral(".many"), QList<FormatArgument>{count});
}

} // namespace sorvane
