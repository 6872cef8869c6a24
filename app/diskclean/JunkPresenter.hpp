#pragma once

#include <cstdint>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "app/diskclean/JunkGroupList.hpp"
#include "app/model/AppModel.hpp"
#include "core/CleanPhase.hpp"
#include "core/ScanPhase.hpp"

namespace sorvane {

// What the junk page shows and does, from the junk model and the application model's settings. The only
// state of its own is which groups are open; it lives as long as the page.
class JunkPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The application model; a QObject so QML can hand over its `appModel`.
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY modelChanged)
    // "result": the clean-up result screen alone; "dock": the page with the action dock; "plain".
    Q_PROPERTY(QString pageMode READ pageModeText NOTIFY changed)
    // A scan runs: the header offers cancel instead of rescan.
    Q_PROPERTY(bool scanning READ scanning NOTIFY changed)
    Q_PROPERTY(bool hasReport READ hasReport NOTIFY changed)
    // The first scan runs: the progress card stands below the header.
    Q_PROPERTY(bool showsProgress READ showsProgress NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    // The junk that is safe to delete.
    Q_PROPERTY(QString figureText READ figureText NOTIFY changed)
    Q_PROPERTY(bool cancelledVisible READ cancelledVisible NOTIFY changed)
    // "": no report; "list": the groups; "empty": the report has nothing to show.
    Q_PROPERTY(QString listState READ listState NOTIFY changed)
    Q_PROPERTY(bool showsAccessHint READ showsAccessHint NOTIFY changed)
    Q_PROPERTY(sorvane::JunkGroupList* groups READ groups NOTIFY modelChanged)
    // Rule ids of the open groups.
    Q_PROPERTY(QStringList expanded READ expanded NOTIFY expandedChanged)
    // The dock.
    Q_PROPERTY(QString selectedText READ selectedText NOTIFY changed)
    Q_PROPERTY(bool showsDryRun READ showsDryRun NOTIFY changed)
    Q_PROPERTY(bool showsDeleteDetail READ showsDeleteDetail NOTIFY changed)
    Q_PROPERTY(bool cleaning READ cleaning NOTIFY changed)
    Q_PROPERTY(bool cleanEnabled READ cleanEnabled NOTIFY changed)
    // The page's fixed texts by their keys.
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
    // A clean that would delete something for good waits for this confirmation, which names the amount.
    Q_PROPERTY(bool confirmingForGood READ confirmingForGood NOTIFY confirmingChanged)
    Q_PROPERTY(QString forGoodTitle READ forGoodTitle NOTIFY confirmingChanged)

public:
    enum class PageMode { result, dock, plain };

    explicit JunkPresenter(QObject* parent = nullptr);

    // The result screen while the junk clean has finished and reported; else the dock while a report has
    // anything selected; else the plain page.
    [[nodiscard]] static PageMode pageMode(CleanPhase clean, bool hasCleanupReport, bool hasReport,
                                           std::int64_t selectedBytes);
    // Only with something selected and no clean running.
    [[nodiscard]] static bool canClean(bool hasSelectedItems, CleanPhase clean);

    [[nodiscard]] QObject* model() const { return model_; }
    void setModel(QObject* model);
    [[nodiscard]] PageMode pageMode() const;
    [[nodiscard]] QString pageModeText() const;
    [[nodiscard]] bool scanning() const;
    [[nodiscard]] bool hasReport() const;
    [[nodiscard]] bool showsProgress() const;
    [[nodiscard]] double progress() const;
    [[nodiscard]] QString figureText() const;
    [[nodiscard]] bool cancelledVisible() const;
    [[nodiscard]] QString listState() const;
    [[nodiscard]] bool showsAccessHint() const;
    [[nodiscard]] JunkGroupList* groups() const;
    [[nodiscard]] const QStringList& expanded() const { return expanded_; }
    [[nodiscard]] QString selectedText() const;
    [[nodiscard]] bool showsDryRun() const;
    [[nodiscard]] bool showsDeleteDetail() const;
    [[nodiscard]] bool cleaning() const;
    [[nodiscard]] bool cleanEnabled() const;
    [[nodiscard]] QVariantMap texts() const;
    [[nodiscard]] bool confirmingForGood() const { return !forGoodTitle_.isEmpty(); }
    [[nodiscard]] const QString& forGoodTitle() const { return forGoodTitle_; }

    // The page came on screen: scans when there is no report and no scan has begun.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void rescan();
    Q_INVOKABLE void cancel();
    // Cleans the selection and scans again, after the confirmation when some of it would be deleted for
    // good; nothing while the dock or its clean button is not there.
    Q_INVOKABLE void clean();
    // The answers to that confirmation.
    Q_INVOKABLE void confirmForGood();
    Q_INVOKABLE void dismissForGood();
    // Done on the result screen: back to the page.
    Q_INVOKABLE void dismissResult();
    Q_INVOKABLE void toggle(const QString& ruleId);

signals:
    void modelChanged();
    void changed();
    void expandedChanged();
    void confirmingChanged();

private:
    [[nodiscard]] JunkModel* junk() const;

    QPointer<AppModel> model_;
    std::vector<QMetaObject::Connection> connections_;
    QStringList expanded_;
    QString forGoodTitle_;
};

} // namespace sorvane
