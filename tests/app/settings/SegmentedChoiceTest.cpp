/*
 * Checks how a SegmentedChoice turns its options and its owner's selection into a marked index,
 * and when a press becomes a request. A press emits picked but leaves the selection alone; the
 * owner answers by calling setSelection.
 */
#include "app/settings/SegmentedChoice.hpp"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include "tests/app/model/AppModelFixture.hpp"

namespace sorvane {
namespace {

class SegmentedChoiceTest : public ::testing::Test {
protected:
    SegmentedChoiceTest() {
        testing::ensureCoreApplication();
        choice.setOptions({QStringLiteral("system"), QStringLiteral("light"), QStringLiteral("dark")});
        choice.setSelection(QStringLiteral("light"));
    }

    SegmentedChoice choice;
};

TEST_F(SegmentedChoiceTest, PressingTheSelectedSegmentAsksForNothing) {
    QSignalSpy picked(&choice, &SegmentedChoice::picked);
    choice.press(QStringLiteral("light"));
    EXPECT_EQ(picked.count(), 0);

    choice.press(QStringLiteral("dark"));
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked.at(0).at(0).toString(), QStringLiteral("dark"));
    // The owner has not stored the choice: the selection stays, and pressing again asks again.
    EXPECT_EQ(choice.selectedIndex(), 1);
    choice.press(QStringLiteral("dark"));
    EXPECT_EQ(picked.count(), 2);
}

TEST_F(SegmentedChoiceTest, ASelectionOutsideTheOptionsMarksNoSegment) {
    QSignalSpy index(&choice, &SegmentedChoice::selectedIndexChanged);
    choice.setSelection(QStringLiteral("sepia"));
    EXPECT_EQ(choice.selectedIndex(), -1);
    // One signal for the step from index 1 to -1.
    EXPECT_EQ(index.count(), 1);

    // Any press now differs from the selection.
    QSignalSpy picked(&choice, &SegmentedChoice::picked);
    choice.press(QStringLiteral("light"));
    EXPECT_EQ(picked.count(), 1);

    // With no options even a known value has no index. The selection is kept all the same, so the
    // options set next find "light" at index 1 without a second setSelection, although it now
    // stands in another place.
    choice.setOptions({});
    choice.setSelection(QStringLiteral("light"));
    EXPECT_EQ(choice.selectedIndex(), -1);

    choice.setOptions({QStringLiteral("dark"), QStringLiteral("light")});
    EXPECT_EQ(choice.selectedIndex(), 1);
}

} // namespace
} // namespace sorvane
