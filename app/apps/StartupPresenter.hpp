#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "app/apps/FolderWatch.hpp"
#include "app/model/AppModel.hpp"
#include "localization/Localizer.hpp"
#include "scanning/StartupItem.hpp"

namespace sorvane {

// What the startup-items page shows and does, derived afresh from the startup model and the helper's status
// on every change.
class StartupPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY changed)
    Q_PROPERTY(bool scanning READ scanning NOTIFY changed)
    // Hidden only while the first scan runs.
    Q_PROPERTY(bool summaryShown READ summaryShown NOTIFY changed)
    Q_PROPERTY(QString figureText READ figureText NOTIFY changed)
    Q_PROPERTY(QString detailText READ detailText NOTIFY changed)
    Q_PROPERTY(bool needsAttention READ needsAttention NOTIFY changed)
    // The banner's title; empty when nothing is suspicious.
    Q_PROPERTY(QString alertTitle READ alertTitle NOTIFY changed)
    // [{ key, header, rows: [{ id, label, title, subtitle, tooltip, symbol, status, badge, tone,
    // removeEnabled, removeTooltip }] }]: the attention section, then the fine one, each only when filled.
    Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)
    // The broken-items bar's text; empty when the bar is not shown.
    Q_PROPERTY(QString brokenBarText READ brokenBarText NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)

public:
    explicit StartupPresenter(QObject* parent = nullptr);
    ~StartupPresenter() override;
    Q_DISABLE_COPY_MOVE(StartupPresenter)

    // The row's title: the entry's own name (translated for the first of `locales` that has it), else a
    // name made from the program's bundle or the label.
    [[nodiscard]] static QString title(const StartupItem& item, const std::vector<std::string>& locales = {});
    // The scope text, and the trust text when the item has one.
    [[nodiscard]] static QString subtitle(const Localizer& t, const StartupItem& item);
    [[nodiscard]] static QString signingText(const Localizer& t, const SigningInfo& signing);

    [[nodiscard]] QObject* model() const { return model_; }
    void setModel(QObject* model);
    [[nodiscard]] bool scanning() const;
    [[nodiscard]] bool summaryShown() const;
    [[nodiscard]] QString figureText() const;
    [[nodiscard]] QString detailText() const;
    [[nodiscard]] bool needsAttention() const;
    [[nodiscard]] QString alertTitle() const;
    [[nodiscard]] QVariantList sections() const;
    [[nodiscard]] QString brokenBarText() const;
    [[nodiscard]] QVariantMap texts() const;

    // The page came on screen: scans when nothing has been scanned yet, and follows the startup folders
    // until it goes: a change in them reads the list again, with the rows kept until the new list is in.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void disappear();
    Q_INVOKABLE void rescan();
    // The confirmation's title for the item with this label.
    Q_INVOKABLE [[nodiscard]] QString confirmTitle(const QString& label) const;
    Q_INVOKABLE void remove(const QString& id);
    Q_INVOKABLE void removeBroken();

    // The folders followed while the page is shown; none: the start-up folders the scanner reads for the
    // model's home.
    std::optional<std::vector<std::string>> startupFolders;

signals:
    void changed();

private:
    [[nodiscard]] Localizer t() const { return model_ ? model_->t() : Localizer(); }
    [[nodiscard]] StartupModel* startup() const { return model_ ? model_->startup() : nullptr; }
    [[nodiscard]] QVariantMap row(const StartupItem& item) const;
    // Reads the list again for a change in the folders, without showing a scan.
    void refresh();

    QPointer<AppModel> model_;
    QList<QMetaObject::Connection> connections_;
    // The removal was asked for in inert mode: the bar says why nothing happened.
    bool refusedInert_ = false;
    FolderWatch folders_;
    bool refreshing_ = false;
    // A change came while the list was read, which may have read the folders before it.
    bool refreshAgain_ = false;
};

} // namespace sorvane
