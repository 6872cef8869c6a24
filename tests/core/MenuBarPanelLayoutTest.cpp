/*
 * Checks a table of panel inputs (a junk flag, a number of tile rows, a hint flag) against the
 * exact pair of application rows and height that MenuBarPanelLayout::compute returns.
 */
#include <gtest/gtest.h>
#include <vector>

#include "core/MenuBarPanelLayout.hpp"

namespace sorvane {
namespace {

TEST(MenuBarPanelLayout, HeightAndRowsOfTopApplications) {
    struct Case {
        bool junk;
        int tileRows;
        bool hint;
        int appRows;
        double height;
    };
    // A negative tile count must behave like zero: 0 and -4 rows both expect 5 application rows
    // and a height of 198.
    const std::vector<Case> cases{
        {false, 2, false, 5, 278}, // 72 + 278 + 249 = 599
        {true, 3, true, 3, 405},   // 108 + 405 + 249 = 762
        {true, 2, false, 3, 338},  // 90 + 338 + 249 = 677
        {false, 2, true, 5, 294},  // 90 + 294 + 249 = 633
        {false, 0, false, 5, 198}, {false, -4, false, 5, 198}, {true, 0, true, 5, 274},
        {false, 1, false, 5, 227}, {false, 3, false, 3, 329}, // 72 + 329 + 249 = 650
    };
    for (const Case& c : cases) {
        const auto layout = MenuBarPanelLayout::compute(c.junk, c.tileRows, c.hint);
        EXPECT_EQ(layout, (MenuBarPanelLayout::Result{c.appRows, c.height}))
            << c.junk << " " << c.tileRows << " " << c.hint;
    }
}

} // namespace
} // namespace sorvane
