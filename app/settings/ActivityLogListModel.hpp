#pragma once

#include <vector>

#include <QAbstractListModel>
#include <QDateTime>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QTimeZone>
#include <QtQml/qqmlregistration.h>

#include "app/model/AppModel.hpp"
#include "cleanup/ActivityLog.hpp"
#include "localization/Localizer.hpp"

namespace sorvane {

// A date with its time of day in the interface language's short numeric form ("1/5/2024, 3:04 PM",
// "2024/1/5 15:04"), in the date's own time zone.
QString formatDateTime(const Localizer& t, const QDateTime& date);

// The texts of one row of the activity-log sheet.
struct LogRowTexts {
    QString date;
    QString kind;
    QString summary;
    bool dryRun = false;

    friend bool operator==(const LogRowTexts&, const LogRowTexts&) = default;
};
LogRowTexts logRowTexts(const Localizer& t, const ActivityLog::Entry& entry,
                        const QTimeZone& zone = QTimeZone::systemTimeZone());

// The rows of the activity-log sheet, newest first. Holds the entries of the last reading of the log;
// a row's texts are made when the list asks for the row.
class ActivityLogListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(sorvane::AppModel* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY emptyChanged)

public:
    enum Role { DateRole = Qt::UserRole + 1, KindRole, SummaryRole, DryRunRole };

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] AppModel* model() const { return model_; }
    void setModel(AppModel* model);
    [[nodiscard]] bool empty() const { return entries_.empty(); }

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    // Reads the log file again; the sheet does so whenever it opens, and a change of language does too.
    Q_INVOKABLE void reload();

signals:
    void modelChanged();
    void emptyChanged();

private:
    QPointer<AppModel> model_;
    QMetaObject::Connection tConnection_;
    std::vector<ActivityLog::Entry> entries_;
};

} // namespace sorvane
