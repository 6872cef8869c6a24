/*
 * Locates the folder of language tables and reads single tables from it. `located` builds the
 * candidate list, and `require` takes the first match from `find` or ends the process. Tables are
 * not cached here: each `loadTable` call reads its file again.
 */
#include "localization/LocalizationBundle.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

namespace sorvane {

QString LocalizationBundle::tablePath(const QString& code) const {
    return path_ + u'/' + code + QStringLiteral(".lproj/Localizable.strings");
}

StringTable LocalizationBundle::loadTable(const QString& code) const {
    QFile file(tablePath(code));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return parseStringsFile(file.readAll()).value_or(StringTable{});
}

std::optional<LocalizationBundle> LocalizationBundle::find(const QStringList& candidateFolders) {
    for (const QString& folder : candidateFolders) {
        if (folder.isEmpty() || !QFileInfo(folder).isDir()) continue;
        const QString bundle = QDir(folder).filePath(folderName.toString());
        if (QFileInfo(bundle).isDir()) return LocalizationBundle(QDir::cleanPath(bundle));
    }
    return std::nullopt;
}

LocalizationBundle LocalizationBundle::require(const QStringList& candidateFolders) {
    auto bundle = find(candidateFolders);
    // `qFatal` does not return, so the dereference below always has a bundle.
    if (!bundle) qFatal("unable to find bundle named SorvaneKit_Localization");
    return *std::move(bundle);
}

QStringList LocalizationBundle::defaultCandidateFolders() {
    // The executable's own path works before (and without) an application object.
    const QString executableFolder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    // Without the executable's folder, the paths below would be relative to the current directory.
    if (executableFolder.isEmpty()) return {};
    const QDir dir(executableFolder);
    // For a program in /usr/bin these are /usr/bin/resources, /usr/share/sorvane and /usr/bin, in
    // order of preference.
    return {dir.filePath(QStringLiteral("resources")),
            QDir::cleanPath(dir.filePath(QStringLiteral("../share/sorvane"))), executableFolder};
}

const LocalizationBundle& LocalizationBundle::located() {
    static const LocalizationBundle bundle = require(defaultCandidateFolders());
    return bundle;
}

} // namespace sorvane
