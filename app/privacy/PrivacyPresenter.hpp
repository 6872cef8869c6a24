#pragma once

#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "app/model/AppModel.hpp"
#include "scanning/JunkReport.hpp"

namespace sorvane {

// What the privacy page shows and does: the traces of the last privacy scan grouped by the browser that
// owns them, the locked rules apart, a switch or a quit button per rule, the removed
// count after a clean, and the remove button. Everything is derived from the privacy model at each change.
class PrivacyPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The application model; a QObject so QML can hand over its `appModel`.
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(bool scanning READ scanning NOTIFY changed)
    // "scanning", "none" (nothing to show), "nothing" (a report without traces) or "results".
    Q_PROPERTY(QString listState READ listState NOTIFY changed)
    // Empty while no clean has committed a result.
    Q_PROPERTY(QString doneText READ doneText NOTIFY changed)
    Q_PROPERTY(QString summaryText READ summaryText NOTIFY changed)
    // Empty unless a trace is held by a running application.
    Q_PROPERTY(QString runningText READ runningText NOTIFY changed)
    // [{ owner, title, rows }] in the order the owners first appear; rows as `lockedRows`.
    Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)
    // Empty without locked rules.
    Q_PROPERTY(QString lockedTitle READ lockedTitle NOTIFY changed)
    // [{ id, title, explanation, symbol, control, quitLabel, selected }]; control is "switch", "quit" or
    // "": for a locked rule (Linux has no access to grant) or one in use by an application that no longer
    // runs (nothing to do until the next scan).
    Q_PROPERTY(QVariantList lockedRows READ lockedRows NOTIFY changed)
    Q_PROPERTY(bool removeEnabled READ removeEnabled NOTIFY changed)
    // Fixed texts by their keys.
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)

public:
    explicit PrivacyPresenter(QObject* parent = nullptr);

    // The browser's name for an owner identifier, as the desktop and the Flatpak store name them; any
    // other identifier unchanged.
    [[nodiscard]] static QString browserName(const QString& owner);
    // The owners of the readable groups, once each (no owner counting as one), in the order they first appear.
    [[nodiscard]] static std::vector<std::optional<std::string>> ownerOrder(const JunkReport& report);

    [[nodiscard]] QObject* model() const { return model_; }
    void setModel(QObject* model);
    [[nodiscard]] bool scanning() const;
    [[nodiscard]] QString listState() const;
    [[nodiscard]] QString doneText() const;
    [[nodiscard]] QString summaryText() const;
    [[nodiscard]] QString runningText() const;
    [[nodiscard]] QVariantList sections() const;
    [[nodiscard]] QString lockedTitle() const;
    [[nodiscard]] QVariantList lockedRows() const;
    [[nodiscard]] bool removeEnabled() const;
    [[nodiscard]] QVariantMap texts() const;

    // The page came on screen, or the rescan button was pressed.
    Q_INVOKABLE void scan();
    Q_INVOKABLE void setSelected(const QString& id, bool selected);
    Q_INVOKABLE void remove();
    // Quits the owner of the rule's group.
    Q_INVOKABLE void quit(const QString& id);
    Q_INVOKABLE void openTrash();

    // Shows the Trash in the file manager; tests replace it.
    std::function<void()> openTrashFolder;

signals:
    void modelChanged();
    void changed();

private:
    [[nodiscard]] PrivacyModel* privacy() const { return model_ ? model_->privacy() : nullptr; }
    [[nodiscard]] QVariantMap row(const JunkGroup& group, const std::unordered_set<std::string>& running) const;

    QPointer<AppModel> model_;
    std::vector<QMetaObject::Connection> connections_;
};

} // namespace sorvane
