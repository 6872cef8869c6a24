#pragma once

#include <optional>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "app/model/AppModel.hpp"
#include "app/checkup/FindingRow.hpp"

namespace sorvane {

// One checkup finding's row: its texts and look from the present readings, and where tapping it leads.
// Whether the finding is fixed or ignored is the caller's to say, from the checkup's sets.
class FindingRowPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY modelChanged)
    // The finding's raw text ("junk", "unsafeWiFi", …); an unknown text shows nothing.
    Q_PROPERTY(QString finding READ finding WRITE setFinding NOTIFY changed)
    Q_PROPERTY(bool done READ done WRITE setDone NOTIFY changed)
    Q_PROPERTY(bool ignored READ ignored WRITE setIgnored NOTIFY changed)
    Q_PROPERTY(QString symbol READ symbol NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    // Empty when the row has no detail line.
    Q_PROPERTY(QString detail READ detail NOTIFY changed)
    Q_PROPERTY(QString valueText READ valueText NOTIFY changed)
    Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY changed)
    // "plain", "warning" or "critical".
    Q_PROPERTY(QString tone READ tone NOTIFY changed)
    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(bool checkable READ checkable NOTIFY changed)
    Q_PROPERTY(QString doneText READ doneText NOTIFY changed)
    Q_PROPERTY(QString ignoreText READ ignoreText NOTIFY changed)
    Q_PROPERTY(QString unignoreText READ unignoreText NOTIFY changed)

public:
    explicit FindingRowPresenter(QObject* parent = nullptr);

    [[nodiscard]] QObject* model() const { return model_; }
    void setModel(QObject* model);
    [[nodiscard]] QString finding() const;
    void setFinding(const QString& raw);
    [[nodiscard]] bool done() const { return done_; }
    void setDone(bool value);
    [[nodiscard]] bool ignored() const { return ignored_; }
    void setIgnored(bool value);

    [[nodiscard]] QString symbol() const;
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString detail() const;
    [[nodiscard]] QString valueText() const;
    [[nodiscard]] QString actionLabel() const;
    [[nodiscard]] QString tone() const;
    [[nodiscard]] bool active() const { return state().active; }
    [[nodiscard]] bool checkable() const { return finding_ && state().checkable; }
    [[nodiscard]] QString doneText() const { return text("common.done"); }
    [[nodiscard]] QString ignoreText() const { return text("rec.ignore"); }
    [[nodiscard]] QString unignoreText() const { return text("rec.unignore"); }

    // Opens the section or the settings pane that deals with the finding; nothing for a dimmed row.
    Q_INVOKABLE void performAction();

signals:
    void modelChanged();
    void changed();

private:
    [[nodiscard]] FindingRow::State state() const;
    [[nodiscard]] std::optional<FindingRow::Content> content() const;
    [[nodiscard]] QString text(const char* key) const;

    QPointer<AppModel> model_;
    std::optional<CheckupFinding> finding_;
    bool done_ = false;
    bool ignored_ = false;
    std::vector<QMetaObject::Connection> connections_;
};

} // namespace sorvane
