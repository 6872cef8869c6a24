#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "app/model/AppModel.hpp"

namespace sorvane {

// What the area page shows for the model's section: its title, the back link of the home area's pages,
// the tab strip and which tab is underlined. Derived on every change, never stored.
class AreaHubPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The application model; a QObject so QML can hand over its `appModel`.
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY pageChanged)
    Q_PROPERTY(QString section READ section NOTIFY sectionChanged)
    Q_PROPERTY(QString area READ area NOTIFY pageChanged)
    Q_PROPERTY(QString title READ title NOTIFY pageChanged)
    // Empty unless the page has a back link.
    Q_PROPERTY(QString backLabel READ backLabel NOTIFY pageChanged)
    // [{ section, label }] in strip order; empty when the page has no tabs.
    Q_PROPERTY(QVariantList tabs READ tabs NOTIFY pageChanged)
    // The underlined tab's index in `tabs`; -1 when the page has none.
    Q_PROPERTY(int selectedTab READ selectedTab NOTIFY sectionChanged)

public:
    using QObject::QObject;

    [[nodiscard]] QObject* model() const { return model_; }
    void setModel(QObject* model);
    [[nodiscard]] QString section() const;
    [[nodiscard]] QString area() const;
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString backLabel() const;
    [[nodiscard]] QVariantList tabs() const;
    [[nodiscard]] int selectedTab() const;

    // Shows the tab's section; the shown one, or a text that names no section, changes nothing.
    Q_INVOKABLE void selectTab(const QString& section);
    // The back link: to the checkup screen.
    Q_INVOKABLE void goHome();

signals:
    void sectionChanged();
    void pageChanged();

private:
    QPointer<AppModel> model_;
    QMetaObject::Connection sectionConnection_;
    QMetaObject::Connection textConnection_;
};

} // namespace sorvane
