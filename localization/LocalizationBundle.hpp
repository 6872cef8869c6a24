#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include "localization/StringsFile.hpp"

namespace sorvane {

// The folder "SorvaneKit_Localization.bundle" that ships beside the program, with one
// "<code>.lproj/Localizable.strings" table per language.
class LocalizationBundle {
public:
    static constexpr QStringView folderName = u"SorvaneKit_Localization.bundle";

    explicit LocalizationBundle(QString path) : path_(std::move(path)) {}

    [[nodiscard]] const QString& path() const { return path_; }
    [[nodiscard]] QString tablePath(const QString& code) const;
    // The language's table; empty when it is missing, unreadable or malformed.
    [[nodiscard]] StringTable loadTable(const QString& code) const;

    // The bundle in the first candidate folder that holds one; candidates that do not exist are skipped.
    static std::optional<LocalizationBundle> find(const QStringList& candidateFolders);
    // As `find`, but a program without its texts cannot run: stops with
    // "unable to find bundle named SorvaneKit_Localization".
    static LocalizationBundle require(const QStringList& candidateFolders);
    // "resources" beside the executable, the installed data folder "../share/sorvane", the executable's
    // folder.
    static QStringList defaultCandidateFolders();
    // The bundle of this process, looked up once on first use.
    static const LocalizationBundle& located();

private:
    QString path_;
};

} // namespace sorvane
