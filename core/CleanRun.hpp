#pragma once

#include "core/CleanMachine.hpp"
#include "core/WorkflowRun.hpp"

namespace sorvane {

// A queue of clean-ups with its transition log; starts idle, nobody waiting, with an empty log.
using CleanRun = WorkflowRun<CleanMachine>;

} // namespace sorvane
