#pragma once

#include <optional>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "app/checkup/ActivityReportCache.hpp"
#include "app/model/AppModel.hpp"
#include "cleanup/ActivityReport.hpp"

namespace sorvane {

// What the activity report screen shows for the chosen period: built again when the period changes, and
// when the screen is shown, a clean-up finishes or, looked at every two seconds, the activity log, the
// score history or the Trash changed on disk since.
class ReportPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(sorvane::Localizer t READ t NOTIFY changed)
    // "last30Days" or "allTime".
    Q_PROPERTY(QString period READ period WRITE setPeriod NOTIFY changed)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    // A report is on screen, of the chosen period or, while that one is built, the last.
    Q_PROPERTY(bool built READ built NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString freedText READ freedText NOTIFY changed)
    Q_PROPERTY(QString cleanupsText READ cleanupsText NOTIFY changed)
    // What went to the Trash, apart from what was freed; empty when nothing did.
    Q_PROPERTY(QString trashedText READ trashedText NOTIFY changed)
    // One map per bar: "height", "peak", "help", "label".
    Q_PROPERTY(QVariantList bars READ bars NOTIFY changed)
    // One map per tile: "id", "title", "value", "note".
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY changed)
    // One map per entry, newest first: "symbol", "sentence", "date", "bytes".
    Q_PROPERTY(QVariantList recent READ recent NOTIFY changed)

public:
    explicit ReportPresenter(QObject* parent = nullptr);
    ~ReportPresenter() override;
    Q_DISABLE_COPY_MOVE(ReportPresenter)

    [[nodiscard]] QObject* model() const { return model_; }
    void setModel(QObject* model);
    [[nodiscard]] Localizer t() const { return model_ ? model_->t() : Localizer(); }
    [[nodiscard]] QString period() const;
    void setPeriod(const QString& raw);
    // A report of the chosen period is shown; until then the last one stays, under its own title.
    [[nodiscard]] bool ready() const { return cache_.report() && cache_.period() == period_; }
    [[nodiscard]] bool built() const { return cache_.report().has_value(); }
    [[nodiscard]] const std::optional<ActivityReport>& report() const { return cache_.report(); }
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString freedText() const;
    [[nodiscard]] QString cleanupsText() const;
    [[nodiscard]] QString trashedText() const;
    [[nodiscard]] QVariantList bars() const;
    [[nodiscard]] QVariantList tiles() const;
    [[nodiscard]] QVariantList recent() const;

    // Builds again if the files changed since the last build.
    Q_INVOKABLE void refresh();
    // Back to the checkup.
    Q_INVOKABLE void goBack();

signals:
    void modelChanged();
    void changed();

private:
    [[nodiscard]] ActivityReportCache::Request request() const;
    // The period of the report on screen.
    [[nodiscard]] ActivityReport::Period shownPeriod() const { return cache_.period().value_or(period_); }

    QPointer<AppModel> model_;
    std::vector<QMetaObject::Connection> connections_;
    ActivityReport::Period period_ = ActivityReport::Period::last30Days;
    QTimer pollTimer_;
    ActivityReportCache cache_;
};

} // namespace sorvane
