#pragma once

#include "core/ScanMachine.hpp"
#include "core/WorkflowRun.hpp"

namespace sorvane {

// One scan's state with its transition log; starts idle with an empty log.
using ScanRun = WorkflowRun<ScanMachine>;

} // namespace sorvane
