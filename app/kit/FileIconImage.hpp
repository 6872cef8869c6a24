#pragma once

#include <QIcon>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace sorvane {

// The icon the desktop shows for a file: its content type's icon from the icon theme, else the type's
// generic icon. A null icon when the theme has neither.
[[nodiscard]] QIcon fileIcon(const QString& path);

// Paints `fileIcon` of `path`, looked up afresh whenever the path changes; `found` tells the row whether
// to draw its own document symbol instead.
class FileIconImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
    Q_PROPERTY(bool found READ found NOTIFY foundChanged)

public:
    explicit FileIconImage(QQuickItem* parent = nullptr);

    [[nodiscard]] QString path() const { return path_; }
    void setPath(const QString& path);
    [[nodiscard]] bool found() const { return !icon_.isNull(); }

    void paint(QPainter* painter) override;

signals:
    void pathChanged();
    void foundChanged();

private:
    QString path_;
    QIcon icon_;
};

} // namespace sorvane
