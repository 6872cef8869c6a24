/*
 * Turns the application model's state into the segment lists, texts and flags of the settings
 * screen. The getters here compute their answer from the model on each read and keep no copy, so a
 * view stays right only if the matching signal is emitted: setModel wires the model's signals to
 * this object's own. Without a model they give an empty list, an empty text or false.
 */
#include "app/settings/SettingsPresenter.hpp"

#include <QVariantMap>

#include "app/model/AppTheme.hpp"
#include "core/RawEnum.hpp"
#include "localization/AppLanguage.hpp"
#include "scanning/CheckupSchedule.hpp"

namespace sorvane {
namespace {

// Every case of the enumeration with the text of its key, made of the prefix and the raw text.
template <RawEnum E> QVariantList options(const Localizer& t, const QString& prefix) {
    QVariantList list;
    // The names drive both halves of a segment, so a case added to the enumeration appears by
    // itself but needs a text under its key: with the prefix "theme." and a raw text "x", the
    // label is looked up as "theme.x".
    for (const std::string_view name : EnumTraits<E>::names) {
        // A string_view need not end in a null character, so its size goes along with the pointer.
        const QString raw = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
        list.append(QVariantMap{{QStringLiteral("value"), raw}, {QStringLiteral("label"), t.string(prefix + raw)}});
    }
    return list;
}

} // namespace

QString helperStatusText(const Localizer& t, const HelperStatus& status) {
    switch (status.kind()) {
    case HelperStatus::Kind::notInstalled: return t.string(QStringLiteral("settings.helperDetail"));
    case HelperStatus::Kind::requiresApproval: return t.string(QStringLiteral("helper.approve"));
    case HelperStatus::Kind::enabled: return t.string(QStringLiteral("settings.helperOn"));
    case HelperStatus::Kind::unavailable: return t.string(QStringLiteral("settings.helperUnavailable"));
    case HelperStatus::Kind::unsupported: return t.string(QStringLiteral("helper.noSystemd"));
    }
    // Reached only by a value outside the listed kinds. The switch has no default, which lets a
    // compiler warn when a new kind is not handled.
    return {};
}

bool helperSwitchOn(const HelperStatus& status) {
    return status.kind() == HelperStatus::Kind::enabled || status.kind() == HelperStatus::Kind::requiresApproval;
}

bool helperApprovalPending(const HelperStatus& status) {
    return status.kind() == HelperStatus::Kind::requiresApproval;
}

void SettingsPresenter::setModel(AppModel* model) {
    if (model_ == model) return;
    // The old model may live on after the exchange; without this its changes would still make the
    // view reread.
    for (const QMetaObject::Connection& connection : connections_) disconnect(connection);
    connections_.clear();
    model_ = model;
    if (model_) {
        connections_ = {
            connect(model_, &AppModel::tChanged, this, &SettingsPresenter::emitAll),
            connect(model_, &AppModel::helperStatusChanged, this, &SettingsPresenter::helperChanged),
            connect(model_, &AppModel::ignoredChanged, this, &SettingsPresenter::ignoredCountChanged),
        };
    }
    emit modelChanged();
    // Everything shown derives from the model, so a new one, or none, makes all of it stale at
    // once.
    emitAll();
}

// Also runs when the model's texts change: the helper lines are translated and the count is
// formatted by the model, so rereading the pickers alone would leave those two as they were.
void SettingsPresenter::emitAll() {
    emit textsChanged();
    emit helperChanged();
    emit ignoredCountChanged();
}

QVariantList SettingsPresenter::languageOptions() const {
    return model_ ? options<AppLanguage>(model_->t(), QStringLiteral("language.")) : QVariantList();
}

QVariantList SettingsPresenter::themeOptions() const {
    return model_ ? options<AppTheme>(model_->t(), QStringLiteral("theme.")) : QVariantList();
}

QVariantList SettingsPresenter::scheduleOptions() const {
    return model_ ? options<CheckupSchedule>(model_->t(), QStringLiteral("schedule.")) : QVariantList();
}

bool SettingsPresenter::helperOn() const {
    return model_ && helperSwitchOn(model_->helperStatus());
}

QString SettingsPresenter::helperDetail() const {
    if (!model_) return {};
    // A helper that turns this program away is not ready for it, however it is set up.
    if (model_->helperRefusal() && model_->helperStatus().kind() == HelperStatus::Kind::enabled)
        return model_->t().string(QStringLiteral("settings.helperRefused"));
    return helperStatusText(model_->t(), model_->helperStatus());
}

QString SettingsPresenter::helperProblem() const {
    if (!model_) return {};
    // The refusal is tested first, so it wins even when the status is unavailable. Past this line
    // only an unavailable status gives a text.
    if (model_->helperRefusal()) return model_->helperRefusalText();
    if (model_->helperStatus().kind() != HelperStatus::Kind::unavailable) return {};
    return model_->t().string(QStringLiteral("settings.helperUnknown"));
}

bool SettingsPresenter::helperSwitchable() const {
    return model_ && model_->helperStatus().canBeTurnedOn();
}

bool SettingsPresenter::approvalPending() const {
    return model_ && helperApprovalPending(model_->helperStatus());
}

QString SettingsPresenter::ignoredCount() const {
    return model_ ? model_->formatCount(static_cast<qint64>(model_->ignored().size())) : QString();
}

} // namespace sorvane
