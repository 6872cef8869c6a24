/*
 * Checks the two lists behind the settings sheets, the ignored paths and the activity log, against
 * the files they are read from. A test writes through the model's ignore store or activity log,
 * reloads, and compares one role of the list model row by row. Ignored paths travel both ways,
 * since removing a row also rewrites the file, while the log list is a copy renewed by a reload or
 * a change of language. The row texts of the log are checked separately, with a fixed entry and
 * time zone.
 */
#include <QSignalSpy>
#include <QTimeZone>

#include <gtest/gtest.h>

#include "app/settings/ActivityLogListModel.hpp"
#include "app/settings/IgnoredListModel.hpp"
#include "core/IsoDate.hpp"
#include "tests/app/model/AppModelFixture.hpp"

namespace sorvane {
namespace {

class SettingsSheetsTest : public testing::AppModelTest {
protected:
    static QStringList column(const QAbstractListModel& rows, int role) {
        QStringList values;
        for (int row = 0; row < rows.rowCount(); ++row) values.append(rows.data(rows.index(row), role).toString());
        return values;
    }

    static ActivityLog::Entry entry(const char* kind, std::int64_t removed = 1, bool dryRun = false) {
        // Every entry carries the same moment, so the expected texts are fixed and the order of
        // log rows cannot come from their dates.
        return ActivityLog::Entry{.date = *parseIsoDate("2024-01-05T15:04:00Z"),
                                  .kind = kind,
                                  .removedItems = removed,
                                  .freedBytes = 1'500'000,
                                  .skippedItems = 0,
                                  .dryRun = dryRun,
                                  .detail = std::nullopt};
    }

    std::unique_ptr<AppModel> model = makeModel();
};

TEST_F(SettingsSheetsTest, IgnoredRowsAreSortedByCodePointWithHomeShownAsTilde) {
    // By code point "B" (0x42) comes before "a" (0x61), where a dictionary order would put "/B"
    // next to "/b". A folder precedes what lies inside it.
    ASSERT_TRUE(model->ignoreStore().save({"/b", "/a/z", "/B", "/a"}));
    model->reloadIgnored();
    IgnoredListModel rows;
    rows.setModel(model.get());
    EXPECT_EQ(column(rows, IgnoredListModel::PathRole),
              (QStringList{QStringLiteral("/B"), QStringLiteral("/a"), QStringLiteral("/a/z"), QStringLiteral("/b")}));

    // Only a leading home folder is shortened; the same letters elsewhere stay.
    const std::string home = model->home();
    // The second path merely begins with the same letters: for a home of /home/ann it would be
    // /home/anna/y, a neighbour's folder. The third has the home in its middle.
    ASSERT_TRUE(model->ignoreStore().save({home + "/Library/Caches/x", home + "a/y", "/srv" + home + "/z"}));
    model->reloadIgnored();
    QStringList shown = column(rows, IgnoredListModel::ShownPathRole);
    // Where these three fall depends on the path of the test's home, so both sides are sorted
    // before comparing.
    shown.sort();
    const QString h = QString::fromStdString(home);
    QStringList expected{QStringLiteral("~/Library/Caches/x"), h + QStringLiteral("a/y"),
                         QStringLiteral("/srv") + h + QStringLiteral("/z")};
    expected.sort();
    EXPECT_EQ(shown, expected);
}

TEST_F(SettingsSheetsTest, UnignoringWritesTheFileAndTheListFollows) {
    ASSERT_TRUE(model->ignoreStore().save({"/a", "/b"}));
    model->reloadIgnored();
    IgnoredListModel rows;
    rows.setModel(model.get());
    QSignalSpy empty(&rows, &IgnoredListModel::emptyChanged);

    rows.unignore(0);
    EXPECT_EQ(model->ignoreStore().load(), (IgnoreList{"/b"}));
    EXPECT_EQ(column(rows, IgnoredListModel::PathRole), QStringList{QStringLiteral("/b")});
    EXPECT_EQ(model->ignored(), (IgnoreList{"/b"}));

    // Out-of-range rows touch nothing.
    rows.unignore(1);
    // One row is left, so 1 is the first index past the end and -1 lies before the start.
    rows.unignore(-1);
    EXPECT_EQ(model->ignoreStore().load(), (IgnoreList{"/b"}));

    rows.unignore(0);
    EXPECT_TRUE(rows.empty());
    // Going from two rows to one did not change emptiness; the signal came with the last removal.
    EXPECT_EQ(empty.count(), 1);
    EXPECT_TRUE(model->ignored().empty());
}

TEST_F(SettingsSheetsTest, UnignoringShowsWhatTheFileHolds) {
    ASSERT_TRUE(model->ignoreStore().save({"/a", "/b"}));
    model->reloadIgnored();
    IgnoredListModel rows;
    rows.setModel(model.get());
    // Another window of the program added a path meanwhile; the reload after the removal shows it.
    ASSERT_TRUE(model->ignoreStore().add("/c"));
    // Row 1 is "/b" in the copy on screen. That path alone is taken out of the file, so "/c",
    // which the copy never knew, survives the write.
    rows.unignore(1);
    EXPECT_EQ(column(rows, IgnoredListModel::PathRole), (QStringList{QStringLiteral("/a"), QStringLiteral("/c")}));
}

TEST_F(SettingsSheetsTest, LogRowsAreNewestFirstAndReadAgainOnReload) {
    ActivityLogListModel rows;
    rows.setModel(model.get());
    EXPECT_TRUE(rows.empty());

    // Appended oldest first; the rows below must come out in the reverse order.
    for (const char* kind : {"junk", "uninstall", "privacy"}) ASSERT_TRUE(model->activityLog().append(entry(kind)));
    EXPECT_TRUE(rows.empty()); // no copy follows the file by itself
    QSignalSpy empty(&rows, &ActivityLogListModel::emptyChanged);
    rows.reload();
    // Three rows arrive together, yet emptiness changes once.
    EXPECT_EQ(empty.count(), 1);
    EXPECT_EQ(column(rows, ActivityLogListModel::KindRole),
              (QStringList{model->t().string(QStringLiteral("log.kind.privacy")),
                           model->t().string(QStringLiteral("log.kind.uninstall")),
                           model->t().string(QStringLiteral("log.kind.junk"))}));

    // A change of language reads the log again and relabels every row.
    ASSERT_TRUE(model->activityLog().append(entry("space-map")));
    model->setLanguage(AppLanguage::simplifiedChinese);
    ASSERT_EQ(rows.rowCount(), 4);
    EXPECT_EQ(rows.data(rows.index(0), ActivityLogListModel::KindRole).toString(),
              model->t().string(QStringLiteral("log.kind.space-map")));
}

TEST_F(SettingsSheetsTest, LogRowTextsInEachLanguage) {
    // Times are written in the zone passed in, not the machine's: 15:04 UTC stays 15:04 here and
    // becomes 23:04 in Shanghai, eight hours ahead.
    const QTimeZone utc = QTimeZone::utc();
    const Localizer english = model->t();
    const LogRowTexts row = logRowTexts(english, entry("junk", 1234, true), utc);
    // A narrow no-break space, not a plain one, stands before PM.
    EXPECT_EQ(row.date, QStringLiteral("1/5/2024, 3:04\u202FPM"));
    EXPECT_EQ(row.kind, english.string(QStringLiteral("log.kind.junk")));
    // Sizes count in thousands: 1'500'000 bytes read as 1.5 MB.
    EXPECT_EQ(row.summary, english.format(QStringLiteral("log.summary"),
                                          {QStringLiteral("1,234"), QStringLiteral("1.5 MB"), QStringLiteral("0")}));
    EXPECT_TRUE(row.dryRun);

    ActivityLog::Entry nothing = entry("made-up-kind", 0);
    nothing.freedBytes = 0;
    const LogRowTexts empty = logRowTexts(english, nothing, utc);
    // A kind without a text shows its key; zero bytes are the formatter's zero.
    EXPECT_EQ(empty.kind, QStringLiteral("log.kind.made-up-kind"));
    EXPECT_TRUE(empty.summary.contains(QStringLiteral("Zero KB")));
    EXPECT_FALSE(empty.dryRun);

    model->setLanguage(AppLanguage::simplifiedChinese);
    EXPECT_EQ(logRowTexts(model->t(), entry("junk"), utc).date, QStringLiteral("2024/1/5 15:04"));
    // Another zone moves the clock, not the date's format.
    EXPECT_EQ(logRowTexts(model->t(), entry("junk"), QTimeZone("Asia/Shanghai")).date,
              QStringLiteral("2024/1/5 23:04"));
}

} // namespace
} // namespace sorvane
