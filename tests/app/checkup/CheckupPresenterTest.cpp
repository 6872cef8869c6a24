#include "app/checkup/CheckupPresenter.hpp"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include "tests/app/monitor/MonitoredAppModel.hpp"

namespace sorvane {
namespace {

using CheckupPresenterTest = testing::MonitoredAppModel;

// The home screen's memory card takes each reading of the monitor as it comes, in place: the strip keeps
// its cards (and so the focus and the hover) while a figure changes.
TEST_F(CheckupPresenterTest, MemoryCardFollowsTheMonitorInPlace) {
    auto model = makeMonitoredModel();
    CheckupPresenter home;
    home.setModel(model.get());
    const auto memoryCard = [&] {
        QAbstractItemModel* cards = home.glanceCards();
        for (int row = 0; row < cards->rowCount(); ++row) {
            const QVariantMap card = cards->data(cards->index(row, 0), GlanceCardList::cardRole).toMap();
            if (card.value(QStringLiteral("id")).toString() == u"memory") return card;
        }
        return QVariantMap();
    };
    const QVariantMap before = memoryCard();
    ASSERT_FALSE(before.isEmpty());
    QSignalSpy changed(home.glanceCards(), &QAbstractItemModel::dataChanged);
    QSignalSpy resets(home.glanceCards(), &QAbstractItemModel::modelReset);

    // Most of the memory taken, however "used" is counted.
    proc.write("meminfo",
               "MemTotal: 16000000 kB\nMemAvailable: 1000000 kB\nAnonPages: 14000000 kB\nCached: 500000 kB\n");
    model->monitor()->sample();
    const QVariantMap after = memoryCard();
    EXPECT_GT(after.value(QStringLiteral("meter")).toDouble(), before.value(QStringLiteral("meter")).toDouble());
    EXPECT_NE(after.value(QStringLiteral("value")), before.value(QStringLiteral("value")));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(resets.count(), 0);

    // A reading like the last one changes nothing.
    model->monitor()->sample();
    EXPECT_EQ(changed.count(), 1);
}

} // namespace
} // namespace sorvane
