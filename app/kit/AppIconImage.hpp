#pragma once

#include <optional>

#include <QIcon>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include "app/kit/IconImage.hpp"

namespace sorvane {

// The icon named by the "Icon" key of a desktop entry's main group, or none.
[[nodiscard]] std::optional<QString> desktopEntryIcon(const QString& entryText);

// An application's icon by its identifier: the desktop entry "<identifier>.desktop" in the first of
// `applicationFolders` that has it (the XDG "applications" folders when empty), then its icon from the
// icon theme or its own path. A null icon when any step finds nothing.
[[nodiscard]] QIcon applicationIcon(const QString& identifier, const QStringList& applicationFolders = {});

// Paints `applicationIcon` of `bundleIdentifier`, looked up afresh whenever the identifier changes;
// without one `AppIcon` draws its lettered fallback.
class AppIconImage : public IconImage {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString bundleIdentifier READ bundleIdentifier WRITE setBundleIdentifier NOTIFY
                   bundleIdentifierChanged)

public:
    explicit AppIconImage(QQuickItem* parent = nullptr);

    [[nodiscard]] QString bundleIdentifier() const { return bundleIdentifier_; }
    void setBundleIdentifier(const QString& identifier);

signals:
    void bundleIdentifierChanged();

private:
    QString bundleIdentifier_;
};

} // namespace sorvane
