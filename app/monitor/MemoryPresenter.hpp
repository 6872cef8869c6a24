#pragma once

#include <span>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "app/model/AppModel.hpp"
#include "scanning/MemorySnapshot.hpp"
#include "scanning/ProcessMemory.hpp"

namespace sorvane {

// What the memory screen shows and does: the pressure, the share in use, the bar of the four kinds of
// used memory with its legend, the applications using most memory, and the free-memory button. Everything
// is derived from the monitor at each change; the presenter keeps nothing of its own.
class MemoryPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The application model; a QObject so QML can hand over its `appModel`.
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(QString pressureText READ pressureText NOTIFY changed)
    // "good", "amber" or "critical": the colour token of the pressure dot.
    Q_PROPERTY(QString pressureTone READ pressureTone NOTIFY changed)
    Q_PROPERTY(QString percentText READ percentText NOTIFY changed)
    // [{ part, total, tone }] for apps, wired, compressed and cached, in bar order; tone names a colour token.
    Q_PROPERTY(QVariantList segments READ segments NOTIFY changed)
    // [{ text, tone }] in the bar's order.
    Q_PROPERTY(QVariantList legend READ legend NOTIFY changed)
    // [{ pid, name, bundleIdentifier, footprint, size, quitLabel }] in the monitor's order.
    Q_PROPERTY(QVariantList apps READ apps NOTIFY changed)
    // Empty while applications are listed; else what the empty list means: the first listing is still
    // coming, or none of the user's applications runs.
    Q_PROPERTY(QString appsNote READ appsNote NOTIFY changed)
    // The largest footprint, against which the rows' bars are measured; 1 without applications.
    Q_PROPERTY(double barScale READ barScale NOTIFY changed)
    // Empty while the helper is enabled.
    Q_PROPERTY(QString needsHelperText READ needsHelperText NOTIFY changed)
    Q_PROPERTY(bool freeEnabled READ freeEnabled NOTIFY changed)
    Q_PROPERTY(bool freeWorking READ freeWorking NOTIFY changed)
    Q_PROPERTY(QString freeLabel READ freeLabel NOTIFY changed)
    Q_PROPERTY(QString freeHelp READ freeHelp NOTIFY changed)
    // Fixed texts by their keys.
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)

public:
    explicit MemoryPresenter(QObject* parent = nullptr);
    ~MemoryPresenter() override;
    Q_DISABLE_COPY_MOVE(MemoryPresenter)

    // The used share as whole percent, halves away from zero; a total below 1 byte counts as 1.
    [[nodiscard]] static qint64 usedPercent(const MemorySnapshot& memory);
    // A bar segment: its share of `barWidth` less the 3 pt gap the row puts after it, never below 0.
    Q_INVOKABLE static double segmentWidth(double barWidth, double part, double total);
    // A footprint bar: its share of `width` against the largest footprint, never below 4 pt.
    Q_INVOKABLE static double footprintWidth(double footprint, double scale, double width);
    // Rows of the first `limit` applications: "pid", "name", "bundleIdentifier", "footprint", "size",
    // "quitLabel".
    [[nodiscard]] static QVariantList appRows(std::span<const ProcessMemory> apps, std::size_t limit,
                                              const Localizer& t);
    // What the footprint bars are scaled to: the largest footprint (the list is sorted), else 1.
    [[nodiscard]] static double barScaleOf(std::span<const ProcessMemory> apps);
    // Why memory cannot be freed with the helper in `status`: it is needed, or it cannot run here at all;
    // nothing while it is on.
    [[nodiscard]] static QString needsHelperTextFor(const Localizer& t, const HelperStatus& status);

    [[nodiscard]] QObject* model() const { return model_; }
    void setModel(QObject* model);
    [[nodiscard]] QString pressureText() const;
    [[nodiscard]] QString pressureTone() const;
    [[nodiscard]] QString percentText() const;
    [[nodiscard]] QVariantList segments() const;
    [[nodiscard]] QVariantList legend() const;
    [[nodiscard]] QVariantList apps() const;
    [[nodiscard]] QString appsNote() const;
    [[nodiscard]] double barScale() const;
    [[nodiscard]] QString needsHelperText() const;
    [[nodiscard]] bool freeEnabled() const;
    [[nodiscard]] bool freeWorking() const;
    [[nodiscard]] QString freeLabel() const;
    [[nodiscard]] QString freeHelp() const;
    [[nodiscard]] QVariantMap texts() const;

    // The screen came on and went off: the loop samples faster and lists the applications meanwhile.
    Q_INVOKABLE void shown();
    Q_INVOKABLE void hidden();
    Q_INVOKABLE void freeMemory();
    Q_INVOKABLE void quit(int pid);

signals:
    void modelChanged();
    void changed();

private:
    [[nodiscard]] MonitorModel* monitor() const { return model_ ? model_->monitor() : nullptr; }

    QPointer<AppModel> model_;
    std::vector<QMetaObject::Connection> connections_;
};

// The pressure's word key and colour token.
QString pressureKey(MemorySnapshot::Pressure pressure);
QString pressureTone(MemorySnapshot::Pressure pressure);

} // namespace sorvane
