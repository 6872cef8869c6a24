#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "app/model/AppModel.hpp"
#include "helperclient/HelperStatus.hpp"
#include "localization/Localizer.hpp"

namespace sorvane {

// The helper row's detail line for a status, in the interface language only.
QString helperStatusText(const Localizer& t, const HelperStatus& status);
// The switch shows on only for a helper that works or waits for approval (switching it off withdraws the
// request); one that does not answer is off, and switching it on registers it anew.
bool helperSwitchOn(const HelperStatus& status);
// The approval strip shows only while the system holds the helper back.
bool helperApprovalPending(const HelperStatus& status);

// What the settings screen shows of the application model beyond its plain settings: the pickers'
// segments in the interface language, the helper row and the ignored-items count.
class SettingsPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(sorvane::AppModel* model READ model WRITE setModel NOTIFY modelChanged)
    // Segments as {value: raw text, label: text}, in the enumeration's order.
    Q_PROPERTY(QVariantList languageOptions READ languageOptions NOTIFY textsChanged)
    Q_PROPERTY(QVariantList themeOptions READ themeOptions NOTIFY textsChanged)
    Q_PROPERTY(QVariantList scheduleOptions READ scheduleOptions NOTIFY textsChanged)
    Q_PROPERTY(bool helperOn READ helperOn NOTIFY helperChanged)
    Q_PROPERTY(QString helperDetail READ helperDetail NOTIFY helperChanged)
    // Under the row while the helper turns this program away: why, and what to do. Else while the helper's
    // state cannot be read: that it will be asked again. The system's own words go to the log, in no one's
    // language.
    Q_PROPERTY(QString helperProblem READ helperProblem NOTIFY helperChanged)
    // False where the helper cannot run at all, so the switch offers nothing.
    Q_PROPERTY(bool helperSwitchable READ helperSwitchable NOTIFY helperChanged)
    Q_PROPERTY(bool approvalPending READ approvalPending NOTIFY helperChanged)
    Q_PROPERTY(QString approvalCommand READ approvalCommand CONSTANT)
    Q_PROPERTY(QString ignoredCount READ ignoredCount NOTIFY ignoredCountChanged)

public:
    using QObject::QObject;

    [[nodiscard]] AppModel* model() const { return model_; }
    void setModel(AppModel* model);

    [[nodiscard]] QVariantList languageOptions() const;
    [[nodiscard]] QVariantList themeOptions() const;
    [[nodiscard]] QVariantList scheduleOptions() const;
    [[nodiscard]] bool helperOn() const;
    [[nodiscard]] QString helperDetail() const;
    [[nodiscard]] QString helperProblem() const;
    [[nodiscard]] bool helperSwitchable() const;
    [[nodiscard]] static QString approvalCommand() { return helperApprovalCommand(); }
    [[nodiscard]] bool approvalPending() const;
    [[nodiscard]] QString ignoredCount() const;

signals:
    void modelChanged();
    void textsChanged();
    void helperChanged();
    void ignoredCountChanged();

private:
    void emitAll();

    QPointer<AppModel> model_;
    QList<QMetaObject::Connection> connections_;
};

} // namespace sorvane
