#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "app/model/AppModel.hpp"

namespace sorvane {

// What the breach-check page shows and does: the address field bound to the privacy model, the check
// button's state, the last check's error line and the last report (the figures, the advice and the list
// of breaches). Only the error is the page's own; the rest lives in the privacy model.
class BreachPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The application model; a QObject so QML can hand over its `appModel`.
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(bool working READ working NOTIFY changed)
    Q_PROPERTY(bool checkEnabled READ checkEnabled NOTIFY changed)
    // Empty while the last check succeeded or none ended yet.
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    // "idle" (no report), "none" (no breaches) or "found".
    Q_PROPERTY(QString resultState READ resultState NOTIFY changed)
    // The checked address, as the report holds it.
    Q_PROPERTY(QString reportEmail READ reportEmail NOTIFY changed)
    Q_PROPERTY(QString noneDetail READ noneDetail NOTIFY changed)
    Q_PROPERTY(QString foundText READ foundText NOTIFY changed)
    Q_PROPERTY(QString passwordsText READ passwordsText NOTIFY changed)
    Q_PROPERTY(bool showsAdvice READ showsAdvice NOTIFY changed)
    // [{ id, title, monogram, classes, passwords, year, domain }] newest first.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    // Fixed texts by their keys.
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)

public:
    explicit BreachPresenter(QObject* parent = nullptr);

    // The first user-perceived character, upper-cased.
    [[nodiscard]] static QString monogram(const QString& title);
    // The first four data classes, joined by " · ".
    [[nodiscard]] static QString dataClassLine(const std::vector<std::string>& classes);
    // The first four characters of a date written year first; a shorter date whole.
    [[nodiscard]] static QString year(const QString& date);

    [[nodiscard]] QObject* model() const { return model_; }
    void setModel(QObject* model);
    [[nodiscard]] QString email() const;
    void setEmail(const QString& value);
    [[nodiscard]] bool working() const;
    [[nodiscard]] bool checkEnabled() const;
    [[nodiscard]] QString errorText() const;
    [[nodiscard]] QString resultState() const;
    [[nodiscard]] QString reportEmail() const;
    [[nodiscard]] QString noneDetail() const;
    [[nodiscard]] QString foundText() const;
    [[nodiscard]] QString passwordsText() const;
    [[nodiscard]] bool showsAdvice() const;
    [[nodiscard]] QVariantList rows() const;
    [[nodiscard]] QVariantMap texts() const;

    // Starts a check of the address as it is; the button asks `checkEnabled` first, the field does not.
    // The error line takes the answer of the check started last.
    Q_INVOKABLE void check();
    // Stops the check under way; the page is as before it, without an error line.
    Q_INVOKABLE void cancel();

signals:
    void modelChanged();
    void emailChanged();
    void changed();

private:
    [[nodiscard]] PrivacyModel* privacy() const { return model_ ? model_->privacy() : nullptr; }

    QPointer<AppModel> model_;
    std::vector<QMetaObject::Connection> connections_;
    std::optional<QString> error_;
    std::uint64_t checks_ = 0;
};

} // namespace sorvane
