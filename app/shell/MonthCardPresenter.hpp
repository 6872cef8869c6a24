#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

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

// The bars of the month card: one per bucket, 3 to 16 pt high, scaled to the fullest bucket (to 1 byte
// when no bucket freed 2 bytes or more).
struct MonthCardBars {
    double maxFreed = 1;
    std::vector<double> heights;

    friend bool operator==(const MonthCardBars&, const MonthCardBars&) = default;
};
MonthCardBars monthCardBars(std::span<const ActivityReport::Bucket> buckets);

// The sidebar's summary of the last 30 days of clean-ups: built again when the activity log changes on
// disk (whoever wrote it) and, as the window slides, every ten minutes.
class MonthCardPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(QString freedText READ freedText NOTIFY figuresChanged)
    // The tooltip: how many clean-ups removed something.
    Q_PROPERTY(QString cleanupsText READ cleanupsText NOTIFY figuresChanged)
    Q_PROPERTY(qint64 cleanups READ cleanups NOTIFY figuresChanged)
    // Bar heights in points, oldest first.
    Q_PROPERTY(QVariantList bars READ bars NOTIFY figuresChanged)
    // Whether a report has been built since the model was set.
    Q_PROPERTY(bool ready READ ready NOTIFY figuresChanged)

public:
    explicit MonthCardPresenter(QObject* parent = nullptr);
    ~MonthCardPresenter() override;
    Q_DISABLE_COPY_MOVE(MonthCardPresenter)

    [[nodiscard]] QObject* model() const { return model_; }
    void setModel(QObject* model);
    [[nodiscard]] QString freedText() const;
    [[nodiscard]] QString cleanupsText() const;
    [[nodiscard]] qint64 cleanups() const { return cache_.report() ? cache_.report()->cleanups : 0; }
    [[nodiscard]] QVariantList bars() const;
    [[nodiscard]] bool ready() const { return cache_.report().has_value(); }

    // How often the log's file is looked at; tests shorten it.
    void setPollInterval(std::chrono::milliseconds interval);

    // Opens the report screen.
    Q_INVOKABLE void open();

signals:
    void modelChanged();
    void figuresChanged();

private:
    [[nodiscard]] ActivityReportCache::Request request() const;
    void poll();

    QPointer<AppModel> model_;
    QMetaObject::Connection textConnection_;
    QTimer pollTimer_;
    std::chrono::steady_clock::time_point builtAt_;
    ActivityReportCache cache_;
};

} // namespace sorvane
