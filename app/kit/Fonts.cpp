/*
 * Feeds the font files of one folder to Qt's application font database and counts those it
 * accepts.
 */
#include "app/kit/Fonts.hpp"

#include <QDir>
#include <QFontDatabase>

#include "app/kit/KitAssets.hpp"

namespace sorvane {

int registerBundledFonts(const QString& folder) {
    const QString from = folder.isEmpty() ? kitAssetFolder(QStringLiteral("fonts")) : folder;
    if (from.isEmpty()) return 0;
    const QDir dir(from);
    int registered = 0;
    for (const QString& name : dir.entryList({QStringLiteral("*.ttf")}, QDir::Files, QDir::Name)) {
        // Ids start at 0 and a failure gives -1, so 0 counts as registered.
        if (QFontDatabase::addApplicationFont(dir.filePath(name)) >= 0) ++registered;
    }
    return registered;
}

} // namespace sorvane
