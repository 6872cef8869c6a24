#pragma once

#include <QString>

namespace sorvane {

// A software-update framework's controller: it checks a feed for newer versions and installs them,
// verifying each download's signature before it runs anything. Its updater is started when it is made.
class UpdateController {
public:
    UpdateController() = default;
    virtual ~UpdateController() = default;
    UpdateController(const UpdateController&) = delete;
    UpdateController& operator=(const UpdateController&) = delete;

    // A check the user asked for, with the framework's own windows.
    virtual void checkForUpdates() = 0;
    // The framework's own setting for scheduled checks.
    [[nodiscard]] virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool value) = 0;
};

} // namespace sorvane
