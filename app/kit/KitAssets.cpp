/*
 * Resolves the running executable's folder through /proc, then probes two base folders in order
 * and returns the first hit.
 */
#include "app/kit/KitAssets.hpp"

#include <QDir>
#include <QFileInfo>

namespace sorvane {

QString kitAssetFolder(const QString& name) {
    // The executable's own path works before (and without) an application object.
    const QString executableFolder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    // Going on with an empty path would search relative to the working directory.
    if (executableFolder.isEmpty()) return {};
    const QDir dir(executableFolder);
    // For a program in /usr/bin the second base is /usr/share/sorvane.
    for (const QString& base : {dir.filePath(QStringLiteral("resources")),
                                QDir::cleanPath(dir.filePath(QStringLiteral("../share/sorvane")))}) {
        const QString folder = QDir(base).filePath(name);
        if (QFileInfo(folder).isDir()) return folder;
    }
    return {};
}

} // namespace sorvane
