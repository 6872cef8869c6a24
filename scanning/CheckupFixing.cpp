/*
 * Decides which findings can be repaired automatically and which of those are still to do.
 */
#include "scanning/CheckupFixing.hpp"

namespace sorvane::CheckupFixing {

const CheckupFindingSet& autoFixable() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. pendingFixes() does not read this set: another fixable finding needs its own branch
    // there.
    static const CheckupFindingSet findings{CheckupFinding::junk, CheckupFinding::brokenStartup};
    return findings;
}

std::vector<CheckupFinding> pendingFixes(const CheckupFindingSet& findings, const CheckupFindingSet& fixed,
                                         const CheckupFindingSet& skipped) {
    std::vector<CheckupFinding> pending;
    constexpr auto junk = CheckupFinding::junk;
    constexpr auto broken = CheckupFinding::brokenStartup;
    if (findings.contains(junk) && !fixed.contains(junk) && !skipped.contains(junk))
        pending.push_back(junk);
    if (findings.contains(broken) && !skipped.contains(broken))
        pending.push_back(broken);
    return pending;
}

} // namespace sorvane::CheckupFixing
