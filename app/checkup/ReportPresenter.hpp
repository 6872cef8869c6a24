#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "app/model/AppModel.hpp"
#include "cleanup/ActivityReport.hpp"

namespace sorvane {

// What the activity report screen shows for the chosen period. The report is built on a worker and kept:
// built again when the period changes and when the activity log or the score history changes on disk
// (told by their size, modification time and file), so a redraw never reads the files.
class ReportPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(sorvane::Localizer t READ t NOTIFY changed)
    // "last30Days" or "allTime".
    Q_PROPERTY(QString period READ period WRITE setPeriod NOTIFY changed)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString freedText READ freedText NOTIFY changed)
    Q_PROPERTY(QString cleanupsText READ cleanupsText NOTIFY changed)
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
    [[nodiscard]] bool ready() const { return report_.has_value(); }
    [[nodiscard]] const std::optional<ActivityReport>& report() const { return report_; }
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString freedText() const;
    [[nodiscard]] QString cleanupsText() const;
    [[nodiscard]] QVariantList bars() const;
    [[nodiscard]] QVariantList tiles() const;
    [[nodiscard]] QVariantList recent() const;

    // How often the files are looked at; tests shorten it.
    void setPollInterval(std::chrono::milliseconds interval);
    // Back to the checkup.
    Q_INVOKABLE void goBack();

signals:
    void modelChanged();
    void changed();

private:
    struct FileStamp {
        std::int64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modifiedNanoseconds = 0;
        friend bool operator==(const FileStamp&, const FileStamp&) = default;
    };
    struct Stamps {
        std::optional<FileStamp> log;
        std::optional<FileStamp> scores;
        friend bool operator==(const Stamps&, const Stamps&) = default;
    };
    static std::optional<FileStamp> stampOf(const std::filesystem::path& file);
    [[nodiscard]] Stamps currentStamps() const;

    void poll();
    void build();

    QPointer<AppModel> model_;
    std::vector<QMetaObject::Connection> connections_;
    ActivityReport::Period period_ = ActivityReport::Period::last30Days;
    QTimer pollTimer_;
    std::optional<Stamps> builtStamps_;
    int generation_ = 0;
    bool building_ = false;
    bool buildAgain_ = false;
    std::optional<ActivityReport> report_;

    // Last member: its destructor waits for the worker, which reaches the members above.
    QThreadPool workers_;
};

} // namespace sorvane
