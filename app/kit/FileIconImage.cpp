#include "app/kit/FileIconImage.hpp"

#include <QFileInfo>
#include <QMimeDatabase>

namespace sorvane {

QIcon fileIcon(const QString& path) {
    if (path.isEmpty()) return {};
    const QMimeDatabase types;
    // By the name alone: reading the content to tell the type would make the file look recently used.
    const QMimeType type = QFileInfo(path).isDir() ? types.mimeTypeForName(QStringLiteral("inode/directory"))
                                                   : types.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
    return icon;
}

FileIconImage::FileIconImage(QQuickItem* parent) : IconImage(parent) {}

void FileIconImage::setPath(const QString& path) {
    if (path == path_) return;
    path_ = path;
    setIcon(fileIcon(path));
    emit pathChanged();
}

} // namespace sorvane
