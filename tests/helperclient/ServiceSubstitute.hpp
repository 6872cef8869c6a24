/*
 * Answers the ServiceManaging calls from memory, so a test can choose the service's state and
 * failures and then check which calls were made and in what order. Registering and unregistering
 * change the state only on success, and status() reports it without leaving a record. The mutex
 * guards the state and the record but not the public fields, so set those while no call is
 * running.
 */
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "helperclient/ServiceManaging.hpp"

namespace sorvane::testing {

// A service manager that keeps its state in memory and records what was asked of it.
class ServiceSubstitute final : public ServiceManaging {
public:
    explicit ServiceSubstitute(std::expected<ServiceStatus, ServiceError> status)
        : status_(std::move(status)) {}

    // What registering leaves behind when it succeeds.
    ServiceStatus afterRegister = ServiceStatus::enabled;
    std::optional<ServiceError> registerError;
    std::optional<ServiceError> unregisterError;

    std::expected<ServiceStatus, ServiceError> status() override {
        std::lock_guard lock(mutex_);
        return status_;
    }
    std::expected<void, ServiceError> registerService() override {
        std::lock_guard lock(mutex_);
        calls_.emplace_back("register");
        // The call is already on record at this point, so failed attempts show up in calls() too,
        // while the state stays as it was.
        if (registerError) return std::unexpected(*registerError);
        status_ = afterRegister;
        return {};
    }
    std::expected<void, ServiceError> unregisterService() override {
        std::lock_guard lock(mutex_);
        calls_.emplace_back("unregister");
        if (unregisterError) return std::unexpected(*unregisterError);
        status_ = ServiceStatus::notRegistered;
        return {};
    }
    void openApprovalSettings() override {
        std::lock_guard lock(mutex_);
        calls_.emplace_back("openApprovalSettings");
    }

    std::vector<std::string> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    mutable std::mutex mutex_;
    std::expected<ServiceStatus, ServiceError> status_;
    std::vector<std::string> calls_;
};

} // namespace sorvane::testing
