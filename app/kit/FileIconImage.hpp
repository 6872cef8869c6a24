#pragma once

#include <QIcon>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "app/kit/IconImage.hpp"

namespace sorvane {

// The icon the desktop shows for a file: the theme's icon for the type its name (or being a folder) tells,
// else the type's generic icon. A null icon when the theme has neither.
[[nodiscard]] QIcon fileIcon(const QString& path);

// Paints `fileIcon` of `path`, looked up afresh whenever the path changes; without one the row draws its
// own document symbol.
class FileIconImage : public IconImage {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)

public:
    explicit FileIconImage(QQuickItem* parent = nullptr);

    [[nodiscard]] QString path() const { return path_; }
    void setPath(const QString& path);

signals:
    void pathChanged();

private:
    QString path_;
};

} // namespace sorvane
