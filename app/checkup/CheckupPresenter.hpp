#pragma once

#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "app/checkup/CheckupHome.hpp"
#include "app/checkup/GlanceCardList.hpp"
#include "app/model/AppModel.hpp"

namespace sorvane {

// What the home screen shows in each phase of the checkup, derived anew from the checkup, junk, health
// and monitor models whenever one of them or the language changes; and the screen's actions. Whether the
// dismissed findings are listed is the screen's own choice, kept here for as long as the screen lives.
class CheckupPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(sorvane::Localizer t READ t NOTIFY changed)
    // "idle", "working" or "done".
    Q_PROPERTY(QString phase READ phase NOTIFY changed)
    // Idle.
    Q_PROPERTY(QString greeting READ greeting NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    // Working.
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(int percent READ percent NOTIFY changed)
    Q_PROPERTY(QString stepText READ stepText NOTIFY changed)
    // One map per step: "key", "label", "done".
    Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
    // Done.
    Q_PROPERTY(bool showsDoneMoment READ showsDoneMoment NOTIFY changed)
    Q_PROPERTY(bool showsJunkFigure READ showsJunkFigure NOTIFY changed)
    Q_PROPERTY(QString junkFigure READ junkFigure NOTIFY changed)
    Q_PROPERTY(QString headerTitle READ headerTitle NOTIFY changed)
    Q_PROPERTY(QString headerDetail READ headerDetail NOTIFY changed)
    Q_PROPERTY(bool showsFixAll READ showsFixAll NOTIFY changed)
    Q_PROPERTY(bool fixAllEnabled READ fixAllEnabled NOTIFY changed)
    Q_PROPERTY(bool fixing READ fixing NOTIFY changed)
    // One map per row: "finding", "done", "ignored", "showsCheckbox", "checked".
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool showsFullDiskAccess READ showsFullDiskAccess NOTIFY changed)
    Q_PROPERTY(int dismissedCount READ dismissedCount NOTIFY changed)
    Q_PROPERTY(bool showIgnored READ showIgnored WRITE setShowIgnored NOTIFY changed)
    Q_PROPERTY(QString ignoredToggleText READ ignoredToggleText NOTIFY changed)
    // Empty without a last checkup.
    Q_PROPERTY(QString lastShort READ lastShort NOTIFY changed)
    // The glance strip, which also follows the monitor's memory readings.
    Q_PROPERTY(QAbstractItemModel* glanceCards READ glanceCards CONSTANT)

public:
    explicit CheckupPresenter(QObject* parent = nullptr);

    [[nodiscard]] QObject* model() const { return model_; }
    void setModel(QObject* model);

    [[nodiscard]] Localizer t() const { return model_ ? model_->t() : Localizer(); }
    [[nodiscard]] QString phase() const;
    [[nodiscard]] QString greeting() const;
    [[nodiscard]] QString status() const;
    [[nodiscard]] double progress() const;
    [[nodiscard]] int percent() const { return CheckupHome::percent(progress()); }
    [[nodiscard]] QString stepText() const;
    [[nodiscard]] QVariantList chips() const;
    [[nodiscard]] bool showsDoneMoment() const { return header().doneMoment; }
    [[nodiscard]] bool showsJunkFigure() const { return header().junkFigure; }
    [[nodiscard]] QString junkFigure() const;
    [[nodiscard]] QString headerTitle() const { return header().title; }
    [[nodiscard]] QString headerDetail() const { return header().detail; }
    [[nodiscard]] bool showsFixAll() const { return !lists().fixable.empty(); }
    [[nodiscard]] bool fixAllEnabled() const;
    [[nodiscard]] bool fixing() const;
    [[nodiscard]] QVariantList rows() const;
    [[nodiscard]] bool showsFullDiskAccess() const;
    [[nodiscard]] int dismissedCount() const { return static_cast<int>(lists().dismissed.size()); }
    [[nodiscard]] bool showIgnored() const { return showIgnored_; }
    void setShowIgnored(bool value);
    [[nodiscard]] QString ignoredToggleText() const;
    [[nodiscard]] QString lastShort() const;
    [[nodiscard]] QAbstractItemModel* glanceCards() { return &glance_; }

    // The screen's start task: a health refresh while there is no drive report.
    Q_INVOKABLE void start();
    Q_INVOKABLE void run();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void fixAll();
    Q_INVOKABLE void openFullDiskAccess();
    // Selects the section only when it is not selected already.
    Q_INVOKABLE void open(const QString& section);

signals:
    void modelChanged();
    void changed();

private:
    [[nodiscard]] CheckupHome::Lists lists() const;
    [[nodiscard]] CheckupHome::Header header() const;

    QPointer<AppModel> model_;
    bool showIgnored_ = false;
    std::vector<QMetaObject::Connection> connections_;
    GlanceCardList glance_{this};
    void refreshGlance();
};

} // namespace sorvane
