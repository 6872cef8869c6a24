// The application model's set-up of the helper and of its own login item.

#include <optional>

#include <QLoggingCategory>

#include "app/model/AppModel.hpp"
#include "helperclient/SystemdServiceManager.hpp"

namespace sorvane {
namespace {

Q_LOGGING_CATEGORY(loginItemLog, "loginItem")
Q_LOGGING_CATEGORY(helperSetupLog, "helper")

} // namespace

QFuture<void> AppModel::start() {
    if (!installedCopy_ || inertMode_) return QtFuture::makeReadyFuture();
    struct LaunchCheck {
        bool repaired = false;
        // Why the helper turned this program away, when it did not answer.
        std::optional<ClientRefusal> refusal;
        // None when the helper was not enabled, and nothing was asked beyond that.
        std::optional<StatusReading> status;
    };
    auto promise = startedPromise();
    inBackground(
        [this] {
            LaunchCheck check;
            if (!helper_.status().isEnabled()) return check;
            check.repaired = helper_.repair();
            if (!check.repaired) check.refusal = helper_.refusal();
            check.status = readStatus();
            return check;
        },
        [this, promise](const LaunchCheck& check) {
            if (check.status) {
                applyStatus(*check.status);
                setHelperRefusal(check.refusal);
                if (helperRefusal_) {
                    // How this program was started is the fault, not the helper: nothing to switch or repair.
                    setErrorAction(std::nullopt);
                    setErrorMessage(helperRefusalText());
                } else if (helperStatus_.kind() == HelperStatus::Kind::requiresApproval) {
                    showHelperApproval();
                } else if (!check.repaired) {
                    // Its remedy is the helper's own switch in the settings, not the login items.
                    showError(QStringLiteral("error.helperBroken"), AlertAction::openSettings);
                }
            }
            promise->finish();
        });
    return promise->future();
}

QFuture<void> AppModel::setHelperEnabled(bool enabled) {
    if (inertMode_) return QtFuture::makeReadyFuture();
    if (enabled && !installedCopy_) {
        // The helper would refuse this copy, so registering it would only leave a useless daemon behind.
        showError(QStringLiteral("error.moveToApplications"));
        return QtFuture::makeReadyFuture();
    }
    struct HelperSwitch {
        std::expected<void, ServiceError> outcome;
        StatusReading status;
    };
    auto promise = startedPromise();
    inBackground(
        [this, enabled] {
            auto outcome = enabled ? helper_.registerHelper() : helper_.unregisterHelper();
            return HelperSwitch{std::move(outcome), readStatus()};
        },
        [this, enabled, promise](const HelperSwitch& result) {
            if (!result.outcome) {
                // The tool's own words (pkexec's, systemctl's) are for the log, in no one's language.
                qCWarning(helperSetupLog).noquote() << QString::fromStdString(result.outcome.error().description);
                if (result.outcome.error().cause == ServiceError::Cause::noServiceManager) {
                    showError(QStringLiteral("error.helperNoSystemd"));
                } else {
                    showError(QStringLiteral("error.helperInstall"), AlertAction::openSettings);
                }
            }
            applyStatus(result.status);
            if (enabled && helperStatus_.kind() == HelperStatus::Kind::requiresApproval) showHelperApproval();
            promise->finish();
        });
    return promise->future();
}

QString helperApprovalCommand() {
    return QString::fromUtf8(SystemdServiceManager::approvalCommand.data(),
                             static_cast<qsizetype>(SystemdServiceManager::approvalCommand.size()));
}

void AppModel::showHelperApproval() {
    // Only an administrator's command allows a masked helper; there is no settings page to send anyone to.
    setErrorAction(std::nullopt);
    setErrorMessage(t_.format(QStringLiteral("error.helperApproval"), {helperApprovalCommand()}));
}

void AppModel::setHelperRefusal(const std::optional<ClientRefusal>& value) {
    if (helperRefusal_ == value) return;
    helperRefusal_ = value;
    emit helperStatusChanged();
}

QString AppModel::helperRefusalText() const {
    if (!helperRefusal_) return {};
    switch (helperRefusal_->reason) {
    case ClientRefusal::Reason::otherUserNamespace:
        return t_.string(QStringLiteral("error.helperRefusedSandbox"));
    case ClientRefusal::Reason::dumpable: return t_.string(QStringLiteral("error.helperRefusedDumpable"));
    case ClientRefusal::Reason::traced: return t_.string(QStringLiteral("error.helperRefusedTraced"));
    case ClientRefusal::Reason::loaderVariable:
        return t_.format(QStringLiteral("error.helperRefusedVariable"),
                         {QString::fromStdString(helperRefusal_->variable)});
    }
    return {};
}

void AppModel::setOpenAtLogin(bool enabled) {
    if (inertMode_) return;
    const auto changed = enabled ? loginItem_->registerItem() : loginItem_->unregisterItem();
    if (!changed) {
        qCWarning(loginItemLog).noquote() << QString::fromStdString(changed.error().description);
        showError(QStringLiteral("error.openAtLogin"), AlertAction::openLoginItems);
    }
    storeOpenAtLogin(loginItem_->isEnabled());
}

void AppModel::storeOpenAtLogin(bool value) {
    if (openAtLogin_ == value) return;
    openAtLogin_ = value;
    emit openAtLoginChanged();
}

void AppModel::openLoginItemsSettings() {
    setSection(AppSection::startup);
}

} // namespace sorvane
