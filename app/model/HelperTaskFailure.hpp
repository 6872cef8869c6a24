#pragma once

#include <expected>
#include <optional>
#include <string>

#include <QString>

#include "helperclient/HelperClientError.hpp"
#include "helperprotocol/HelperResponse.hpp"

namespace sorvane {

// Why a task the helper was asked to run did not do what the person asked for.
struct HelperTaskFailure {
    std::string description; // for the log only
    QString alertKey;
};

// Why a helper request brought no usable answer, for the log.
std::string describe(const HelperClientError& error);

// The alert for a helper request that brought no usable answer: a change no administrator approved is
// said as such, since nothing was changed and trying again without the approval changes nothing.
QString helperAlertKey(const HelperClientError& error);
// The alert for a change no administrator approved, by why: a password not accepted, a prompt closed,
// another approval still awaited, no prompt to ask with and no authority to ask are each said as such.
QString notApprovedAlertKey(HelperFailure::NotAuthorized::Reason reason);

// None when the task ran and its command succeeded. A command that ran and failed is a failure too.
std::optional<HelperTaskFailure> taskFailureOf(const std::expected<HelperResponse, HelperClientError>& reply);

} // namespace sorvane
