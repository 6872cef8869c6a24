/*
 * Builds the error alert from the model's message and action, and carries out the button that was
 * pressed. The three model signals all lead to update, which rebuilds the button list and
 * announces the alert; choose then looks the pressed index up in that list. Closing means clearing
 * the model's message and action, and the alert disappears through the same signals.
 */
#include "app/shell/ErrorAlertPresenter.hpp"

#include <QVariantMap>

namespace sorvane {
namespace {

QString labelKey(AlertAction action) {
    switch (action) {
    case AlertAction::openLoginItems: return QStringLiteral("settings.openLoginItems");
    case AlertAction::openFullDiskAccess: return QStringLiteral("settings.openSystemSettings");
    case AlertAction::openSettings: return QStringLiteral("alert.openSettings");
    case AlertAction::openDiskHealth: return QStringLiteral("alert.openDiskHealth");
    }
    // Reached only by a value outside the listed actions, so the button still gets a label.
    return QStringLiteral("common.ok");
}

} // namespace

void ErrorAlertPresenter::setModel(QObject* model) {
    auto* appModel = qobject_cast<AppModel*>(model);
    if (appModel == model_) return;
    for (const auto& connection : connections_) disconnect(connection);
    connections_.clear();
    model_ = appModel;
    if (model_) {
        for (const auto signal :
             {&AppModel::errorMessageChanged, &AppModel::errorActionChanged, &AppModel::tChanged})
            connections_.push_back(connect(model_, signal, this, &ErrorAlertPresenter::update));
    }
    // Also needed when the model becomes null: it empties the buttons left from the former one.
    update();
}

bool ErrorAlertPresenter::presented() const {
    return model_ && model_->errorMessage().has_value();
}

QString ErrorAlertPresenter::title() const {
    return model_ ? model_->t().string(QStringLiteral("error.title")) : QString();
}

QString ErrorAlertPresenter::message() const {
    return model_ ? model_->errorText() : QString();
}

QVariantList ErrorAlertPresenter::buttons() const {
    QVariantList list;
    if (!model_) return list;
    for (const Button& button : buttons_) {
        list.append(QVariantMap{{QStringLiteral("label"), model_->t().string(button.labelKey)},
                                {QStringLiteral("isDefault"), button.isDefault},
                                {QStringLiteral("isCancel"), button.isCancel}});
    }
    return list;
}

// The list stores text keys, not translated labels; buttons looks the labels up on each read, so
// they follow the interface language.
void ErrorAlertPresenter::update() {
    buttons_.clear();
    if (presented()) {
        if (const auto action = model_->errorAction()) {
            // The action is stored in the button, so choose does not ask the model for it again.
            buttons_.push_back({labelKey(*action), true, false, action});
            buttons_.push_back({QStringLiteral("common.notNow"), false, true, std::nullopt});
        } else {
            // With nothing to offer, the one button is both the default and the cancel button.
            buttons_.push_back({QStringLiteral("common.ok"), true, true, std::nullopt});
        }
    }
    emit alertChanged();
}

void ErrorAlertPresenter::choose(int index) {
    // The sign is checked before the cast, which would turn -1 into a huge index.
    if (!model_ || index < 0 || static_cast<std::size_t>(index) >= buttons_.size()) return;
    // Copied out of the list, because performing the action can change the model and so run
    // update, which clears the buttons.
    const std::optional<AlertAction> action = buttons_[static_cast<std::size_t>(index)].action;
    if (action) perform(*action);
    dismiss();
}

void ErrorAlertPresenter::dismiss() {
    if (!model_) return;
    // The message goes first. Were the action cleared while the message is still set, update would
    // rebuild the alert with a lone OK button just before it closes.
    model_->setErrorMessage(std::nullopt);
    model_->setErrorAction(std::nullopt);
}

// Uses the model without a check; choose has already made sure there is one.
void ErrorAlertPresenter::perform(AlertAction action) {
    switch (action) {
    case AlertAction::openFullDiskAccess: model_->openFullDiskAccessSettings(); return;
    case AlertAction::openLoginItems: model_->openLoginItemsSettings(); return;
    case AlertAction::openDiskHealth: model_->setSection(AppSection::diskHealth); return;
    case AlertAction::openSettings: model_->setSection(AppSection::settings); return;
    }
}

} // namespace sorvane
