/*
 * Checks the month card at two levels: the plain function that scales the bars, and a presenter
 * bound to a model whose activity log the tests append to. Entries go from the fixture's append()
 * into the log, and the presenter takes them up later, so a test waits for ready() or for a
 * cleanup count before it reads a text. Tests that append after binding shorten the poll interval
 * first.
 */
#include <QRegularExpression>
#include <chrono>

#include "app/shell/MonthCardPresenter.hpp"
#include "tests/app/model/AppModelFixture.hpp"

namespace sorvane {
namespace {

using namespace std::chrono_literals;
using testing::AppModelTest;
using testing::waitUntil;

// The card's text wraps; each figure stays on one line with its unit.
QString heldTogether(const char* text) {
    // The lookahead leaves the unit out of the match, so the replacement only has to put back the
    // one character before the space. "Zero KB" is held together as "1.5 MB" is, because any
    // non-space character may stand there.
    static const QRegularExpression figureAndUnit(QStringLiteral("(\\S) (?=[KMGT]?B\\b)"));
    return QString::fromUtf8(text).replace(figureAndUnit, QString::fromUtf8("\\1\u00a0"));
}

std::vector<ActivityReport::Bucket> buckets(std::initializer_list<std::int64_t> freed) {
    std::vector<ActivityReport::Bucket> out;
    for (const std::int64_t bytes : freed) out.push_back({TimePoint{}, bytes});
    return out;
}

TEST(MonthCardBars, ScaleToTheFullestBucket) {
    struct Case {
        std::vector<ActivityReport::Bucket> buckets;
        double maxFreed;
        std::vector<double> heights;
    };
    // A bar is its share of the fullest bucket times 16, but at least 3: 1'000'000 of 4'000'000
    // gives 4, while 10 bytes round to nothing and get 3. With nothing freed the maximum is 1,
    // which keeps the division defined.
    const Case cases[] = {
        {buckets({0, 0, 1, 2}), 2, {3, 3, 8, 16}},
        {buckets({1, 1, 1, 1}), 1, {16, 16, 16, 16}},
        {buckets({0, 0, 0, 0}), 1, {3, 3, 3, 3}},
        {buckets({}), 1, {}},
        {buckets({0, 1'000'000, 4'000'000, 10}), 4'000'000, {3, 4, 16, 3}},
    };
    for (const Case& c : cases) {
        const MonthCardBars bars = monthCardBars(c.buckets);
        EXPECT_EQ(bars.maxFreed, c.maxFreed);
        EXPECT_EQ(bars.heights, c.heights);
    }
}

class MonthCardTest : public AppModelTest {
protected:
    // Takes freed before removed, the reverse of the entry's own order. The default age of one
    // hour puts an entry in the newest bucket.
    void append(std::int64_t freed, std::int64_t removed, bool dryRun = false,
                std::chrono::hours age = std::chrono::hours(1), std::int64_t trashed = 0) {
        ActivityLog::Entry entry{
            std::chrono::system_clock::now() - age, "junk", removed, freed, 0, dryRun, {}, 0, trashed};
        ASSERT_TRUE(model->activityLog().append(entry).has_value());
    }

    std::unique_ptr<AppModel> model = makeModel();
};

TEST_F(MonthCardTest, EmptyLogShowsZeroAndFourLowBars) {
    MonthCardPresenter card;
    card.setModel(model.get());
    ASSERT_TRUE(waitUntil([&] { return card.ready(); }));
    EXPECT_EQ(card.freedText(), heldTogether("Last 30 days: Zero KB freed"));
    EXPECT_EQ(card.cleanupsText(), "0 cleanups in the last 30 days");
    EXPECT_EQ(card.bars(), QVariantList({3.0, 3.0, 3.0, 3.0}));
}

TEST_F(MonthCardTest, CountsRealCleanupsAndFollowsTheLog) {
    append(1'200'000, 3);
    append(9'000'000'000, 40, /*dryRun=*/true);
    append(300'000, 0);                                       // freed something, removed nothing
    append(7'000'000, 1, false, std::chrono::hours(24 * 40)); // outside the 30 days
    MonthCardPresenter card;
    card.setPollInterval(20ms);
    card.setModel(model.get());
    ASSERT_TRUE(waitUntil([&] { return card.ready(); }));
    // 1'200'000 and 300'000 make 1.5 MB. The entry that removed nothing adds its bytes but is not
    // counted as a cleanup.
    EXPECT_EQ(card.freedText(), heldTogether("Last 30 days: 1.5 MB freed"));
    EXPECT_EQ(card.cleanupsText(), "1 cleanup in the last 30 days");
    EXPECT_EQ(card.bars().last().toDouble(), 16.0);

    append(2'000'000, 2);
    ASSERT_TRUE(waitUntil([&] { return card.cleanups() == 2; }));
    EXPECT_EQ(card.freedText(), heldTogether("Last 30 days: 3.5 MB freed"));
    EXPECT_EQ(card.cleanupsText(), "2 cleanups in the last 30 days");

    model->setLanguage(AppLanguage::simplifiedChinese);
    EXPECT_NE(card.freedText(), heldTogether("Last 30 days: 3.5 MB freed"));
}

// A line's bytes moved to the Trash are history: only what the Trash still holds of them is shown (the
// Trash's own journey checks that against the disk), and they are never called freed.
TEST_F(MonthCardTest, TrashedBytesOfTheLogAloneAreNeitherFreedNorInTheTrash) {
    MonthCardPresenter card;
    card.setPollInterval(20ms);
    card.setModel(model.get());
    append(0, 3, false, std::chrono::hours(1), 24'000'000);
    // Three removed items make this a cleanup although it freed no bytes.
    ASSERT_TRUE(waitUntil([&] { return card.cleanups() == 1; }));
    EXPECT_EQ(card.freedText(), heldTogether("Last 30 days: Zero KB freed"));
    append(1'500'000, 1);
    ASSERT_TRUE(waitUntil([&] { return card.cleanups() == 2; }));
    EXPECT_EQ(card.freedText(), heldTogether("Last 30 days: 1.5 MB freed"));
}

TEST_F(MonthCardTest, OpensTheReport) {
    MonthCardPresenter card;
    card.setModel(model.get());
    card.open();
    EXPECT_EQ(model->section(), AppSection::report);
}

} // namespace
} // namespace sorvane
