#pragma once

#include <optional>

#include <QIcon>
#include <QQuickPaintedItem>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace sorvane {

// The icon named by the "Icon" key of a desktop entry's main group, or none.
[[nodiscard]] std::optional<QString> desktopEntryIcon(const QString& entryText);

// An application's icon by its identifier: the desktop entry "<identifier>.desktop" in the first of
// `applicationFolders` that has it (the XDG "applications" folders when empty), then its icon from the
// icon theme or its own path. A null icon when any step finds nothing.
[[nodiscard]] QIcon applicationIcon(const QString& identifier, const QStringList& applicationFolders = {});

// Paints `applicationIcon` of `bundleIdentifier`, looked up afresh whenever the identifier changes;
// `found` tells `AppIcon` whether to draw its lettered fallback instead.
class AppIconImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString bundleIdentifier READ bundleIdentifier WRITE setBundleIdentifier NOTIFY
                   bundleIdentifierChanged)
    Q_PROPERTY(bool found READ found NOTIFY foundChanged)

public:
    explicit AppIconImage(QQuickItem* parent = nullptr);

    [[nodiscard]] QString bundleIdentifier() const { return bundleIdentifier_; }
    void setBundleIdentifier(const QString& identifier);
    [[nodiscard]] bool found() const { return !icon_.isNull(); }

    void paint(QPainter* painter) override;

signals:
    void bundleIdentifierChanged();
    void foundChanged();

private:
    QString bundleIdentifier_;
    QIcon icon_;
};

} // namespace sorvane
