#include "app/kit/FileIconImage.hpp"

#include <QMimeDatabase>
#include <QPainter>
#include <QQuickWindow>

namespace sorvane {

QIcon fileIcon(const QString& path) {
    if (path.isEmpty()) return {};
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
    return icon;
}

FileIconImage::FileIconImage(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void FileIconImage::setPath(const QString& path) {
    if (path == path_) return;
    path_ = path;
    const bool before = found();
    icon_ = fileIcon(path);
    update();
    emit pathChanged();
    if (found() != before) emit foundChanged();
}

void FileIconImage::paint(QPainter* painter) {
    if (icon_.isNull()) return;
    const qreal ratio = window() != nullptr ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize pixels = (QSizeF(width(), height()) * ratio).toSize();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(QRectF(0, 0, width(), height()), icon_.pixmap(pixels), QRectF());
}

} // namespace sorvane
