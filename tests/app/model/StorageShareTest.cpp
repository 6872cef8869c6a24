// The storage card of the home screen on a volume with blocks kept for root: "used" as `df` gives it.

#include <sys/statvfs.h>

#include "app/checkup/CheckupPresenter.hpp"
#include "app/checkup/GlanceCardList.hpp"
#include "app/model/TextFormatting.hpp"
#include "scanning/DiskHealthMonitor.hpp"
#include "tests/app/model/AppModelFixture.hpp"

namespace sorvane {
namespace {

using testing::AppModelTest;
using testing::waitUntil;

class StorageShareTest : public AppModelTest {
protected:
    // The machine's own mount table and drives, with the volume's figures from the record below: a user
    // cannot make a file system with reserved blocks to mount.
    AppModel::Services withVolume() {
        auto made = services();
        made.healthReaders = HealthModel::systemReaders();
        made.healthReaders.drives = [this] {
            DiskHealthMonitor monitor;
            monitor.startupLog = [] { return std::optional<StartupDriveLog>(); };
            monitor.statVolume = [this](const char*, struct statvfs* status) {
                *status = volume;
                return 0;
            };
            return HealthModel::DriveReadings{monitor.internalReport(), {}};
        };
        made.healthReaders.battery = [] { return std::optional<BatteryHealth>(); };
        made.healthReaders.wifi = [] { return std::optional<WiFiStatus>(); };
        return made;
    }

    // 100 GB in 4 KiB blocks, 30 GB of it used, 5% kept for root.
    struct statvfs volume = [] {
        struct statvfs made {};
        made.f_bsize = made.f_frsize = 4096;
        made.f_blocks = 24'414'062;
        made.f_bfree = 24'414'062 - 7'324'218;
        made.f_bavail = made.f_bfree - 1'220'703;
        return made;
    }();
};

TEST_F(StorageShareTest, UsedIsOfWhatTheUserCanHaveAsDfCountsIt) {
    auto model = std::make_unique<AppModel>(withVolume());
    const auto refreshed = model->health()->refresh();
    ASSERT_TRUE(waitUntil([&] { return refreshed.isFinished(); }));
    ASSERT_TRUE(model->health()->drive());

    CheckupPresenter home;
    home.setModel(model.get());
    QVariantMap storage;
    QAbstractItemModel* cards = home.glanceCards();
    for (int row = 0; row < cards->rowCount(); ++row) {
        const QVariantMap card = cards->data(cards->index(row, 0), GlanceCardList::cardRole).toMap();
        if (card.value(QStringLiteral("id")).toString() == u"storage") storage = card;
    }
    ASSERT_FALSE(storage.isEmpty());
    // df: 7,324,218 used ÷ (7,324,218 + 15,869,141 available) = 31.6%; the root's blocks are neither.
    EXPECT_EQ(storage.value(QStringLiteral("badge")).toString(),
              model->t().format(QStringLiteral("common.percentUsed"), {QStringLiteral("32%")}));
    EXPECT_NEAR(storage.value(QStringLiteral("meter")).toDouble(), 7'324'218.0 / (7'324'218.0 + 15'869'141.0), 1e-9);
    // The free figure was right already: what this user may still write.
    EXPECT_EQ(storage.value(QStringLiteral("value")).toString(), formatFileBytes(model->t(), 15'869'141LL * 4096));
}

TEST(DiskHealthMonitorShare, CapacityIsUsedPlusAvailable) {
    struct Case {
        unsigned long blocks, free, available;
        std::int64_t capacity, usable;
    };
    const Case cases[] = {
        {1000, 700, 650, 950 * 4096, 650 * 4096}, // 5% reserved: 300 used of 950
        {1000, 700, 700, 1000 * 4096, 700 * 4096}, // none reserved
        {1000, 30, 0, 970 * 4096, 0},              // full to the reserve: 100% used
        {0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        struct statvfs status {};
        status.f_frsize = 4096;
        status.f_blocks = c.blocks;
        status.f_bfree = c.free;
        status.f_bavail = c.available;
        const VolumeResources resources = DiskHealthMonitor::resourcesOf(status);
        EXPECT_EQ(resources.totalCapacity, c.capacity) << c.blocks << "/" << c.free << "/" << c.available;
        EXPECT_EQ(resources.availableCapacity, c.usable);
    }
}

} // namespace
} // namespace sorvane
