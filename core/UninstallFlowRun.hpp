#pragma once

#include "core/UninstallFlow.hpp"
#include "core/WorkflowRun.hpp"

namespace sorvane {

// The uninstaller's flow with its transition log; starts browsing with empty sets.
using UninstallFlowRun = WorkflowRun<UninstallFlow>;

} // namespace sorvane
