#pragma once

#include <vector>

#include "scanning/CheckupFinding.hpp"

namespace sorvane::CheckupFixing {

// The findings the checkup can fix by itself: they get a tick box on the home screen.
const CheckupFindingSet& autoFixable();

// What the fix-all action should still do, in the order junk, brokenStartup. `findings` are the
// current ones less the dismissed; `fixed` those fixed in this checkup; `skipped` those whose tick
// box the user cleared. Only junk is ever marked fixed: a removed broken startup item is gone from
// the next startup scan, so `fixed` is not consulted for it.
std::vector<CheckupFinding> pendingFixes(const CheckupFindingSet& findings, const CheckupFindingSet& fixed,
                                         const CheckupFindingSet& skipped);

} // namespace sorvane::CheckupFixing
