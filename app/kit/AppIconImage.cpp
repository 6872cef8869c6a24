/*
 * Finds an application's icon through its desktop entry and shows it in an item. The identifier
 * picks the entry file, the entry's text gives an icon name, and that name is loaded as a path or
 * looked up in the icon theme. Setting a new identifier runs the whole lookup at once, on the
 * calling thread.
 */
#include "app/kit/AppIconImage.hpp"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "core/FileContents.hpp"

namespace sorvane {

std::optional<QString> desktopEntryIcon(const QString& entryText) {
    bool inMainGroup = false;
    for (QStringView line : QStringView(entryText).split(u'\n')) {
        line = line.trimmed();
        if (line.startsWith(u'[')) {
            // Each group header switches this anew, so an "Icon" key in an action's group is not
            // taken for the application's.
            inMainGroup = line == u"[Desktop Entry]";
            continue;
        }
        if (!inMainGroup || !line.startsWith(u"Icon")) continue;
        const auto equals = line.indexOf(u'=');
        // The prefix test also lets through keys such as "Icon[de]", so the whole key is compared
        // here.
        if (equals < 0 || line.first(equals).trimmed() != u"Icon") continue;
        const QString icon = line.sliced(equals + 1).trimmed().toString();
        if (!icon.isEmpty()) return icon;
    }
    return std::nullopt;
}

QIcon applicationIcon(const QString& identifier, const QStringList& applicationFolders) {
    // An identifier is a file name here, never a path.
    if (identifier.isEmpty() || identifier.contains(u'/')) return {};
    const QStringList folders = applicationFolders.isEmpty()
                                    ? QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)
                                    : applicationFolders;
    for (const QString& folder : folders) {
        // A desktop entry in the home may be anything; read it only as a small regular file.
        const auto entry = readWholeFile(
            QDir(folder).filePath(identifier + QStringLiteral(".desktop")).toStdString(), 1 << 20);
        if (!entry) continue;
        const auto name = desktopEntryIcon(QString::fromStdString(*entry));
        // The first readable entry decides: when it names no icon, later folders are not tried.
        if (!name) return {};
        if (QFileInfo(*name).isAbsolute()) return QFileInfo::exists(*name) ? QIcon(*name) : QIcon();
        return QIcon::fromTheme(*name);
    }
    return {};
}

AppIconImage::AppIconImage(QQuickItem* parent) : IconImage(parent) {}

void AppIconImage::setBundleIdentifier(const QString& identifier) {
    if (identifier == bundleIdentifier_) return;
    bundleIdentifier_ = identifier;
    setIcon(applicationIcon(identifier));
    emit bundleIdentifierChanged();
}

} // namespace sorvane
