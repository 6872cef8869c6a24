#pragma once

#include <optional>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "app/model/AlertAction.hpp"
#include "app/model/AppModel.hpp"

namespace sorvane {

// The main window's one error alert: shown while the model holds a message, with the model's action (if
// any) as the default button and a button that only dismisses. Any button empties the message and the
// action.
class ErrorAlertPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY alertChanged)
    Q_PROPERTY(bool presented READ presented NOTIFY alertChanged)
    Q_PROPERTY(QString title READ title NOTIFY alertChanged)
    // Already in the interface language; shown as it is.
    Q_PROPERTY(QString message READ message NOTIFY alertChanged)
    // [{ label, isDefault, isCancel }] in order.
    Q_PROPERTY(QVariantList buttons READ buttons NOTIFY alertChanged)

public:
    using QObject::QObject;

    [[nodiscard]] QObject* model() const { return model_; }
    void setModel(QObject* model);
    [[nodiscard]] bool presented() const;
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString message() const;
    [[nodiscard]] QVariantList buttons() const;

    // Carries out what the button at `index` offered when it was shown, then dismisses.
    Q_INVOKABLE void choose(int index);
    // Closes the alert without an action, as Escape does.
    Q_INVOKABLE void dismiss();

signals:
    void alertChanged();

private:
    struct Button {
        QString labelKey;
        bool isDefault = false;
        bool isCancel = false;
        std::optional<AlertAction> action;
    };

    void update();
    void perform(AlertAction action);

    QPointer<AppModel> model_;
    std::vector<QMetaObject::Connection> connections_;
    std::vector<Button> buttons_;
};

} // namespace sorvane
