#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "app/model/AppModel.hpp"
#include "app/model/TuneUpTask.hpp"

namespace sorvane {

// What the tune-up page shows and does: the five tasks with their phases, the user's ticks (which start from
// the default each time the page is made), and a run of the ticked tasks one after another in fixed order.
class TuneUpPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY changed)
    Q_PROPERTY(bool helperReady READ helperReady NOTIFY changed)
    Q_PROPERTY(QString listLabel READ listLabel NOTIFY changed)
    Q_PROPERTY(QString figureText READ figureText NOTIFY changed)
    // [{ task, title, detail, symbol, phase, picked, available, reason, command }] in run order.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QString selectedText READ selectedText NOTIFY changed)
    Q_PROPERTY(bool runEnabled READ runEnabled NOTIFY changed)
    // The helper prompt's text while the helper is not ready.
    Q_PROPERTY(QString promptText READ promptText NOTIFY changed)
    // Whether the prompt offers to turn the helper on: not where it cannot run.
    Q_PROPERTY(bool canTurnOnHelper READ canTurnOnHelper NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)

public:
    // What the helper runs for a task on this system, and what it needs to be there.
    struct TaskCommand {
        std::string_view command;                // shown as the row's tooltip
        std::optional<std::string_view> program; // the tool whose absence makes the task unavailable
        bool available = true;                   // false: the system has nothing the task could act on
    };
    [[nodiscard]] static TaskCommand commandOf(TuneUpTask task);

    explicit TuneUpPresenter(QObject* parent = nullptr);

    [[nodiscard]] QObject* model() const { return model_; }
    void setModel(QObject* model);
    [[nodiscard]] bool helperReady() const;
    [[nodiscard]] QString listLabel() const;
    [[nodiscard]] QString figureText() const;
    [[nodiscard]] QVariantList rows() const;
    [[nodiscard]] QString selectedText() const;
    [[nodiscard]] bool runEnabled() const;
    [[nodiscard]] QString promptText() const;
    [[nodiscard]] bool canTurnOnHelper() const { return model_ && model_->helperStatus().canBeTurnedOn(); }
    [[nodiscard]] QVariantMap texts() const;
    [[nodiscard]] const QStringList& picked() const { return picked_; }

    // Why the task cannot run here; none when it can.
    [[nodiscard]] std::optional<QString> unavailableReason(TuneUpTask task) const;

    // Ticks or unticks the task; nothing while the helper is not ready or the task cannot run here.
    Q_INVOKABLE void toggle(const QString& task);
    // Runs the ticked tasks in fixed order, each after the one before has ended, reading the ticks afresh
    // before each; finishes after the last.
    Q_INVOKABLE QFuture<void> run();
    Q_INVOKABLE void turnOnHelper();

    // Whether a tool is installed; tests replace it.
    std::function<bool(std::string_view path)> programExists;

signals:
    void changed();

private:
    [[nodiscard]] Localizer t() const { return model_ ? model_->t() : Localizer(); }
    void runFrom(std::size_t index, std::shared_ptr<QPromise<void>> promise);

    QPointer<AppModel> model_;
    QList<QMetaObject::Connection> connections_;
    QStringList picked_{QStringLiteral("dns"), QStringLiteral("periodic"), QStringLiteral("snapshots")};
    // Turning the helper on was asked for in inert mode: the prompt says why nothing happened.
    bool refusedInert_ = false;
};

} // namespace sorvane
