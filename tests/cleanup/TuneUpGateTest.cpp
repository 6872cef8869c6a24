/*
 * Checks the gate's decision for all four combinations of its two flags: a dry run is skipped
 * whatever the helper's state, and otherwise the helper decides between running and asking for it.
 */
#include <gtest/gtest.h>

#include "cleanup/TuneUpGate.hpp"

namespace sorvane {
namespace {

TEST(TuneUpGate, DryRunFirstThenHelper) {
    struct Case {
        bool dryRun;
        bool helperEnabled;
        TuneUpDecision expected;
    };
    const Case cases[] = {
        {true, false, TuneUpDecision::skipDryRun},
        {true, true, TuneUpDecision::skipDryRun},
        {false, true, TuneUpDecision::run},
        {false, false, TuneUpDecision::needsHelper},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TuneUpGate::decide(c.dryRun, c.helperEnabled), c.expected)
            << "dryRun " << c.dryRun << " helper " << c.helperEnabled;
    }
}

} // namespace
} // namespace sorvane
