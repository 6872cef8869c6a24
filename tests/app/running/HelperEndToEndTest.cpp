// The application's side of the helper's end-to-end test (tests/helper/EndToEndTest.cpp), which runs this
// program as the installed /usr/bin/Sorvane, served by the real helper whose polkit refuses every change,
// and under a tracer, which the helper turns away.
// In an ordinary run there is no such helper, and the test stands down.

#include <QLoggingCategory>
#include <QQuickItem>

#include <gtest/gtest.h>

#include "cleanup/SupportDirectory.hpp"
#include "tests/app/running/RunningApp.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane::testing {
namespace {

class HelperEndToEnd : public RunningApp {
protected:
    HelperEndToEnd() : RunningApp(Live{}) {}
};

TEST_F(HelperEndToEnd, FreeingMemoryWithoutAnAdministratorsApprovalSaysSoAndFreesNothing) {
    if (qEnvironmentVariableIsEmpty("SORVANE_END_TO_END"))
        GTEST_SKIP() << "run by the helper's end-to-end test, as the installed program";
    // The refusal is logged as a warning, which this program otherwise counts as a fault.
    QLoggingCategory::setFilterRules(QStringLiteral("monitor.warning=false"));
    model().setLanguage(AppLanguage::english);
    model().refreshStatus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().helperEnabled(); }, 10000));
    const std::string logBefore = readFile(SupportDirectory::url(XdgHomes::fromEnvironment(runningHome())) / "activity.log");

    click(visibleItem(QStringLiteral("sidebarRow.speed")));
    if (model().section() != AppSection::memory) click(visibleItem(QStringLiteral("tab.memory")));
    QQuickItem* free = visibleItem(QStringLiteral("freeMemory"));
    ASSERT_NE(free, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return free->isEnabled(); }, 10000));
    click(free);

    ASSERT_TRUE(QTest::qWaitFor([&] { return model().hasError(); }, 20000));
    EXPECT_EQ(model().errorText(), model().t().string(QStringLiteral("error.helperNotAuthorized")));
    EXPECT_EQ(model().monitor()->purgePhase(), ScanPhase::done);
    EXPECT_EQ(model().monitor()->memoryFreedByPurge(), std::nullopt);
    EXPECT_EQ(readFile(SupportDirectory::url(XdgHomes::fromEnvironment(runningHome())) / "activity.log"), logBefore);
}

TEST_F(HelperEndToEnd, TracedProgramIsToldWhyAndNothingIsRepaired) {
    if (qEnvironmentVariableIsEmpty("SORVANE_END_TO_END"))
        GTEST_SKIP() << "run by the helper's end-to-end test, as the installed program under a tracer";
    // The launch check meets a helper that turns this program away.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().hasError(); }, 30000));
    EXPECT_EQ(model().errorText(), model().t().string(QStringLiteral("error.helperRefusedTraced")));
    EXPECT_EQ(model().errorAction(), std::nullopt)
        << "no way to switch, remove or repair the helper is offered";
    EXPECT_TRUE(model().helperEnabled()) << "the helper is left as it was";

    // The settings' helper row says the same.
    model().setErrorMessage(std::nullopt);
    model().setSection(AppSection::settings);
    QQuickItem* problem = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (problem = visibleItem(QStringLiteral("helperProblem"))) != nullptr; }, 10000));
    EXPECT_EQ(problem->property("text").toString(),
              model().t().string(QStringLiteral("error.helperRefusedTraced")));
}

} // namespace
} // namespace sorvane::testing
