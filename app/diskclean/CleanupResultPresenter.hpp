#pragma once

#include <functional>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "app/model/AppModel.hpp"
#include "app/model/CleanupReport.hpp"
#include "cleanup/CleanupResult.hpp"

namespace sorvane {

// What the clean-up result screen shows of one feature's latest clean-up: the feature's own report, so
// the screen never tells what another feature cleaned. Shared by every feature that cleans.
class CleanupResultPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The application model; a QObject so QML can hand over its `appModel`.
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY modelChanged)
    // The kind word the feature cleans under ("junk").
    Q_PROPERTY(QString feature READ feature WRITE setFeature NOTIFY modelChanged)
    // False until the feature has cleaned once; everything else is then empty.
    Q_PROPERTY(bool hasReport READ hasReport NOTIFY changed)
    Q_PROPERTY(QString timeText READ timeText NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString detail READ detail NOTIFY changed)
    Q_PROPERTY(QString cleanedLabel READ cleanedLabel NOTIFY changed)
    Q_PROPERTY(QString cleanedFigure READ cleanedFigure NOTIFY changed)
    // How many of the cleaned items were deleted and how many went to the Trash, when both happened.
    Q_PROPERTY(QString cleanedDetail READ cleanedDetail NOTIFY changed)
    Q_PROPERTY(QString leftAloneLabel READ leftAloneLabel NOTIFY changed)
    Q_PROPERTY(QString leftAloneFigure READ leftAloneFigure NOTIFY changed)
    // One line per skip reason, the most frequent first; empty with no skips.
    Q_PROPERTY(QString skipSummary READ skipSummary NOTIFY changed)
    Q_PROPERTY(bool showsOpenTrash READ showsOpenTrash NOTIFY changed)
    Q_PROPERTY(QString doneText READ doneText NOTIFY changed)
    Q_PROPERTY(QString openTrashText READ openTrashText NOTIFY changed)
    // The health score beside the title, only once a checkup has finished.
    Q_PROPERTY(bool showsScore READ showsScore NOTIFY changed)
    Q_PROPERTY(int score READ score NOTIFY changed)
    Q_PROPERTY(QString scoreCaption READ scoreCaption NOTIFY changed)

public:
    // The keys that tell what happened to the removed items.
    struct Wording {
        const char* title;
        const char* detail;
        const char* cleaned;
        bool openTrash;

        friend bool operator==(const Wording&, const Wording&) = default;
    };

    explicit CleanupResultPresenter(QObject* parent = nullptr);

    // Trash, deletion, both, or nothing removed at all in a dry run or inert mode.
    [[nodiscard]] static Wording wording(const CleanupReport& report);
    // Some items were deleted and others moved to the Trash.
    [[nodiscard]] static bool mixed(const CleanupReport& report);
    // Whole seconds, never below one: 0.4 gives "1", 75.6 gives "76".
    [[nodiscard]] static QString seconds(double duration);
    // "<reason text> · <count>" per reason, the largest count first, equal counts in the order their
    // reason first arose.
    [[nodiscard]] static QString skipSummary(const std::vector<CleanupResult::Skip>& skipped,
                                             const std::function<QString(const QString&)>& reasonText);

    [[nodiscard]] QObject* model() const { return model_; }
    void setModel(QObject* model);
    [[nodiscard]] const QString& feature() const { return feature_; }
    void setFeature(const QString& feature);

    [[nodiscard]] bool hasReport() const;
    [[nodiscard]] QString timeText() const;
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString detail() const;
    [[nodiscard]] QString cleanedLabel() const;
    [[nodiscard]] QString cleanedFigure() const;
    [[nodiscard]] QString cleanedDetail() const;
    [[nodiscard]] QString leftAloneLabel() const;
    [[nodiscard]] QString leftAloneFigure() const;
    [[nodiscard]] QString skipSummary() const;
    [[nodiscard]] bool showsOpenTrash() const;
    [[nodiscard]] QString doneText() const;
    [[nodiscard]] QString openTrashText() const;
    [[nodiscard]] bool showsScore() const;
    [[nodiscard]] int score() const;
    [[nodiscard]] QString scoreCaption() const;

    Q_INVOKABLE void openTrash() const;

    // Shows the user's Trash in the file manager; tests replace it.
    std::function<void()> openTrashFolder;

signals:
    void modelChanged();
    void changed();

private:
    [[nodiscard]] const CleanupReport* report() const;
    [[nodiscard]] QString string(const char* key) const;

    QPointer<AppModel> model_;
    QString feature_;
    std::vector<QMetaObject::Connection> connections_;
};

} // namespace sorvane
