// The activity report in the running application over the seeded month of activity: the hub's period
// switch, the figures, and screenshots in both appearances and languages.

#include <QQuickItem>

#include <gtest/gtest.h>

#include "app/checkup/ReportPresenter.hpp"
#include "tests/app/running/RunningApp.hpp"

namespace sorvane::testing {
namespace {

class ReportTest : public SeededLog, public RunningApp {
protected:
    // The language is stored in the shared home; another test may have left Chinese.
    ReportTest() { model().setLanguage(AppLanguage::english); }
};

TEST_F(ReportTest, ShowsTheSeededMonthAndSwitchesPeriod) {
    click(item(QStringLiteral("monthCard")));
    ASSERT_EQ(model().section(), AppSection::report);
    settle();
    QQuickItem* view = visibleItem(QStringLiteral("reportView"));
    ASSERT_NE(view, nullptr);
    auto* presenter = qobject_cast<ReportPresenter*>(view->property("presenter").value<QObject*>());
    ASSERT_NE(presenter, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return presenter->ready(); }, 60000));
    settle();
    EXPECT_EQ(heroTitle(), model().t().string(QStringLiteral("nav.report")));
    // Three clean-ups in the last 30 days, the dry run left out; the newest first.
    EXPECT_EQ(presenter->report()->cleanups, 3);
    EXPECT_EQ(presenter->recent().size(), 3);
    EXPECT_EQ(presenter->recent()[0].toMap()["symbol"].toString(), "square.grid.2x2");
    EXPECT_EQ(presenter->bars().size(), 4);
    EXPECT_NE(visibleItem(QStringLiteral("recent.2")), nullptr);
    EXPECT_EQ(visibleItem(QStringLiteral("reportBack")), nullptr);

    // While the other period is built, the screen never claims there were no clean-ups.
    QStringList shown;
    const QMetaObject::Connection watching = QObject::connect(
        presenter, &ReportPresenter::changed, [&] { shown.append(presenter->cleanupsText()); });
    for (const char* period : {"allTime", "last30Days"}) {
        click(visibleItem(QStringLiteral("period.") + QLatin1StringView(period)));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return presenter->ready() && presenter->period() == QLatin1StringView(period); }, 60000));
    }
    QObject::disconnect(watching);
    EXPECT_FALSE(shown.contains(model().t().string(QStringLiteral("report.empty")))) << shown.join(u'|').toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("4 cleanups"))) << shown.join(u'|').toStdString();

    for (const AppLanguage language : {AppLanguage::english, AppLanguage::simplifiedChinese}) {
        model().setLanguage(language);
        const QString suffix = language == AppLanguage::english ? QString() : QStringLiteral("-zh-Hans");
        for (const AppTheme theme : {AppTheme::light, AppTheme::dark}) {
            model().setTheme(theme);
            const QString appearance = theme == AppTheme::dark ? QStringLiteral("dark") : QStringLiteral("light");
            click(visibleItem(QStringLiteral("period.last30Days")));
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return presenter->ready() && presenter->period() == "last30Days"; }, 60000));
            settle();
            shot(QStringLiteral("report-month-") + appearance + suffix);
            click(visibleItem(QStringLiteral("period.allTime")));
            ASSERT_TRUE(QTest::qWaitFor([&] { return presenter->ready() && presenter->period() == "allTime"; }, 60000));
            settle();
            EXPECT_EQ(presenter->report()->cleanups, 4);
            shot(QStringLiteral("report-all-") + appearance + suffix);
        }
    }
    model().setLanguage(AppLanguage::english);
}

// Each time the screen opens it builds its report afresh; every frame drawn meanwhile shows no figure and
// never "nothing yet", and the content is there once the report is.
TEST_F(ReportTest, OpeningShowsTheReportOnceBuiltAndNeverNothingYetMeanwhile) {
    QStringList wrongFrames;
    int framesWhileBuilding = 0;
    const QMetaObject::Connection watching = QObject::connect(window, &QQuickWindow::afterAnimating, [&] {
        QQuickItem* view = visibleItem(QStringLiteral("reportView"));
        auto* presenter = view ? qobject_cast<ReportPresenter*>(view->property("presenter").value<QObject*>()) : nullptr;
        if (presenter == nullptr || presenter->ready()) return;
        ++framesWhileBuilding;
        for (const char* name : {"recentEmpty", "freed", "reportTiles"}) {
            if (visibleItem(QString::fromLatin1(name))) wrongFrames.append(QString::fromLatin1(name));
        }
        if (presenter->cleanupsText() == model().t().string(QStringLiteral("report.empty")))
            wrongFrames.append(QStringLiteral("cleanups"));
    });
    for (int opening = 0; opening < 3; ++opening) {
        model().setSection(AppSection::checkup);
        settle();
        model().setSection(AppSection::report);
        QQuickItem* view = nullptr;
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return (view = visibleItem(QStringLiteral("reportView"))) != nullptr; }, 60000));
        auto* presenter = qobject_cast<ReportPresenter*>(view->property("presenter").value<QObject*>());
        ASSERT_NE(presenter, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return presenter->ready(); }, 60000));
        settle();
        EXPECT_NE(visibleItem(QStringLiteral("freed")), nullptr);
        EXPECT_NE(visibleItem(QStringLiteral("recent.0")), nullptr);
        EXPECT_EQ(visibleItem(QStringLiteral("recentEmpty")), nullptr);
    }
    QObject::disconnect(watching);
    EXPECT_TRUE(wrongFrames.isEmpty()) << wrongFrames.join(u' ').toStdString() << " in " << framesWhileBuilding
                                       << " frames";
}

} // namespace
} // namespace sorvane::testing
