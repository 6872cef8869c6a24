#include "app/kit/FileIconImage.hpp"

#include <QMimeDatabase>

namespace sorvane {

QIcon fileIcon(const QString& path) {
    if (path.isEmpty()) return {};
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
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
