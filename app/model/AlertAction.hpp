#pragma once

namespace sorvane {

// What the error alert offers besides dismissing it; the root view carries it out. No action gives a
// plain alert.
enum class AlertAction { openLoginItems, openFullDiskAccess, openSettings, openDiskHealth };

} // namespace sorvane
