#pragma once

#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "app/model/AppModel.hpp"
#include "app/shell/SidebarAttention.hpp"

namespace sorvane {

// The sidebar's rows: which area is selected (the area of the shown section), their titles and symbols,
// and which of them asks for attention.
class SidebarPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY modelChanged)
    // The rows above the settings row, by raw text.
    Q_PROPERTY(QStringList areas READ areas CONSTANT)
    // Area → system symbol, settings included.
    Q_PROPERTY(QVariantMap symbols READ symbols CONSTANT)
    // Area → its name in the interface language.
    Q_PROPERTY(QVariantMap titles READ titles NOTIFY titlesChanged)
    // What a screen reader says for an attention dot.
    Q_PROPERTY(QString attentionLabel READ attentionLabel NOTIFY titlesChanged)
    Q_PROPERTY(QString selectedArea READ selectedArea NOTIFY selectedAreaChanged)
    // The areas whose attention rule holds, selected or not; the view leaves the selected row's dot out.
    Q_PROPERTY(QStringList attention READ attention NOTIFY attentionChanged)

public:
    using QObject::QObject;

    [[nodiscard]] QObject* model() const { return model_; }
    void setModel(QObject* model);
    [[nodiscard]] static QStringList areas();
    [[nodiscard]] static QVariantMap symbols();
    [[nodiscard]] QVariantMap titles() const;
    [[nodiscard]] QString attentionLabel() const;
    [[nodiscard]] QString selectedArea() const;
    [[nodiscard]] QStringList attention() const;

    // What the feature models report; the dots follow.
    void setAttentionInputs(const SidebarAttentionInputs& inputs);

    // A row was picked: leads to the area's first section, unless that is shown, or another of the area's
    // tabs is.
    Q_INVOKABLE void select(const QString& area);

signals:
    void modelChanged();
    void titlesChanged();
    void selectedAreaChanged();
    void attentionChanged();

private:
    // The junk report's selected bytes, the checkup's fixed junk and the startup items' statuses,
    // whenever one of them changes.
    void followInputs();

    QPointer<AppModel> model_;
    QMetaObject::Connection sectionConnection_;
    QMetaObject::Connection textConnection_;
    QMetaObject::Connection pressureConnection_;
    std::vector<QMetaObject::Connection> inputConnections_;
    SidebarAttentionInputs inputs_;
};

} // namespace sorvane
