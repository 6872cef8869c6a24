#pragma once

#include <QString>

namespace sorvane {

// Posts a desktop notification for immediate delivery: a title and a body, nothing else. Never fails
// for the caller; a notification that cannot be delivered is dropped.
class Notifying {
public:
    Notifying() = default;
    virtual ~Notifying() = default;
    Notifying(const Notifying&) = delete;
    Notifying& operator=(const Notifying&) = delete;

    virtual void post(const QString& title, const QString& body) = 0;
};

} // namespace sorvane
