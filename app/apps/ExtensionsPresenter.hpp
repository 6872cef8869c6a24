#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "app/model/AppModel.hpp"

namespace sorvane {

// What the extensions page shows and does, derived afresh from the startup model on every change.
class ExtensionsPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY changed)
    // "scanning", "empty" or "list": what the list area shows.
    Q_PROPERTY(QString listState READ listState NOTIFY changed)
    Q_PROPERTY(QString figureText READ figureText NOTIFY changed)
    Q_PROPERTY(QString detailText READ detailText NOTIFY changed)
    // [{ kind, symbol, header, rows: [{ id, name, subtitle, tooltip, control, on, dimmed }] }], kinds in
    // their order, only those with items; `control` is "switch", "trash" or "reveal".
    Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)

public:
    explicit ExtensionsPresenter(QObject* parent = nullptr);

    [[nodiscard]] static QString symbolOf(MacExtension::Kind kind);

    [[nodiscard]] QObject* model() const { return model_; }
    void setModel(QObject* model);
    [[nodiscard]] QString listState() const;
    [[nodiscard]] QString figureText() const;
    [[nodiscard]] QString detailText() const;
    [[nodiscard]] QVariantList sections() const;
    [[nodiscard]] QVariantMap texts() const;

    // The list came on screen: scans when nothing has been scanned yet.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void rescan();
    // Does nothing in inert mode.
    Q_INVOKABLE void setEnabled(const QString& id, bool enabled);
    Q_INVOKABLE void trash(const QString& id);
    Q_INVOKABLE void reveal(const QString& id);

signals:
    void changed();

private:
    [[nodiscard]] Localizer t() const { return model_ ? model_->t() : Localizer(); }
    [[nodiscard]] StartupModel* startup() const { return model_ ? model_->startup() : nullptr; }

    QPointer<AppModel> model_;
    QList<QMetaObject::Connection> connections_;
};

} // namespace sorvane
