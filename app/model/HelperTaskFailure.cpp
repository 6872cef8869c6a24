/*
 * Turns a helper's reply into either no failure or a pair of texts: a plain English description
 * and the key of a translated alert. Errors in reaching or using the helper and tasks that ran but
 * exited with a non-zero status both end up in that one shape. Only a refused authorization gets
 * an alert key of its own kind; the rest share the general one.
 */
#include "app/model/HelperTaskFailure.hpp"

namespace sorvane {

std::string describe(const HelperClientError& error) {
    switch (error.kind()) {
    case HelperClientError::Kind::connectionFailed:
        // std::get throws if the payload holds another alternative, so each case must read the one
        // that belongs to its kind.
        return "connection failed: " + std::get<HelperClientError::ConnectionFailed>(error.payload).text;
    case HelperClientError::Kind::helper:
        return "refused: " + std::string(toRaw(std::get<HelperFailure>(error.payload).kind()));
    case HelperClientError::Kind::notEnabled: return "the helper is not enabled";
    case HelperClientError::Kind::badResponse: return "unreadable reply";
    }
    // The switch has no default, so a compiler can warn about a new kind; this covers values
    // outside the enumerators.
    return "unknown failure";
}

QString notApprovedAlertKey(HelperFailure::NotAuthorized::Reason reason) {
    using Reason = HelperFailure::NotAuthorized::Reason;
    switch (reason) {
    case Reason::authenticationFailed: return QStringLiteral("error.helperPasswordNotAccepted");
    case Reason::dismissed: return QStringLiteral("error.helperApprovalDismissed");
    case Reason::alreadyPending: return QStringLiteral("error.helperApprovalPending");
    case Reason::busy: return QStringLiteral("error.helperBusy");
    case Reason::noAgent: return QStringLiteral("error.helperNoAgent");
    case Reason::unavailable: return QStringLiteral("error.helperAuthorityUnavailable");
    // Leaves the switch to share the general key with any value not listed.
    case Reason::policy: break;
    }
    return QStringLiteral("error.helperNotAuthorized");
}

QString helperAlertKey(const HelperClientError& error) {
    const auto* failure = std::get_if<HelperFailure>(&error.payload);
    // Two variants are nested here, and either lookup gives null when another alternative is held,
    // so both must match.
    const auto* refusal = failure != nullptr ? std::get_if<HelperFailure::NotAuthorized>(&failure->payload) : nullptr;
    return refusal != nullptr ? notApprovedAlertKey(refusal->reason) : QStringLiteral("error.taskFailed");
}

std::optional<HelperTaskFailure> taskFailureOf(const std::expected<HelperResponse, HelperClientError>& reply) {
    if (!reply) return HelperTaskFailure{describe(reply.error()), helperAlertKey(reply.error())};
    if (const auto* finished = std::get_if<HelperResponse::TaskFinished>(&reply->payload);
        finished && finished->exitCode != 0) {
        // Status 2 with output "disk busy" reads "exit status 2: disk busy".
        return HelperTaskFailure{"exit status " + std::to_string(finished->exitCode) + ": " + finished->output,
                                 QStringLiteral("error.taskFailed")};
    }
    // A task that exited with 0 and every other kind of response count as no failure.
    return std::nullopt;
}

} // namespace sorvane
