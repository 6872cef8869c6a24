// Looking is not using: the large-files list and the similar-photo previews leave each file's access
// time where it was, so "Not opened for" still tells the truth in the next session. The fixtures' access
// times lie well before their modification times, so that even a relatime mount would move them on a read.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QImage>

#include <gtest/gtest.h>

#include "tests/app/running/RunningApp.hpp"
#include "tests/support/Scene.hpp"

namespace sorvane::testing {
namespace {

namespace fs = std::filesystem;

constexpr time_t longAgo = 1'500'000'000;   // 2017
constexpr time_t lastChanged = 1'600'000'000; // 2020

class AccessTimesTest : public RunningApp {
protected:
    AccessTimesTest() : RunningApp(Live{}) {}
    ~AccessTimesTest() override {
        for (const char* folder : {"Downloads", "Pictures"}) fs::remove_all(home / folder);
    }

    // Written, then dated: changed in 2020, last read in 2017.
    static void age(const std::string& path) {
        const timespec times[2] = {{longAgo, 0}, {lastChanged, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    static time_t accessTime(const std::string& path) {
        struct stat status {};
        EXPECT_EQ(::stat(path.c_str(), &status), 0);
        return status.st_atim.tv_sec;
    }
    static bool keepsAccessTimes(const std::string& path) {
        struct statvfs volume {};
        return ::statvfs(path.c_str(), &volume) == 0 && (volume.f_flag & ST_NOATIME) == 0;
    }

    static void collect(QQuickItem* root, const QString& name, std::vector<QQuickItem*>& found) {
        if (root->objectName() == name && root->isVisible()) found.push_back(root);
        for (QQuickItem* child : root->childItems()) collect(child, name, found);
    }

    const fs::path home = runningHome();
};

TEST_F(AccessTimesTest, ListingLargeFilesAndPreviewingPhotosLeavesAccessTimes) {
    if (!keepsAccessTimes(home.string())) GTEST_SKIP() << "the temporary folder keeps no access times";
    // No extension: only the content could tell its type.
    const std::string backup = (home / "Downloads/disk-backup").string();
    fs::create_directories(home / "Downloads");
    {
        std::ofstream out(backup, std::ios::binary);
        out << "\x7f" "ELF not really, but worth a look";
    }
    // Allocated, not sparse: the list counts the space a file takes.
    {
        const int fd = ::open(backup.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::posix_fallocate(fd, 0, 120'000'000), 0);
        ::close(fd);
    }
    age(backup);
    fs::create_directories(home / "Pictures");
    const QImage lake = testing::plainScene(21, 480, 360);
    const std::vector<std::string> photos{(home / "Pictures/lake.jpg").string(),
                                          (home / "Pictures/lake again.jpg").string()};
    ASSERT_TRUE(lake.save(QString::fromStdString(photos[0]), "JPEG", 85));
    ASSERT_TRUE(lake.scaled(400, 300, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .save(QString::fromStdString(photos[1]), "JPEG", 85));
    for (const std::string& photo : photos) age(photo);

    model().setSection(AppSection::bigFiles);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return visibleItem(QStringLiteral("row:") + QString::fromStdString(backup)) != nullptr; }, 60000));
    settle();
    EXPECT_EQ(accessTime(backup), longAgo);

    model().setSection(AppSection::similarPhotos);
    settle();
    click(visibleItem(QStringLiteral("promptButton")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().duplicates()->photosPhase() == u"done"; }, 60000));
    ASSERT_EQ(model().duplicates()->photoGroups().size(), 1U);
    const auto previewsShown = [&] {
        std::vector<QQuickItem*> thumbnails;
        collect(window->contentItem(), QStringLiteral("thumbnail"), thumbnails);
        return thumbnails.size() == 2 && std::ranges::all_of(thumbnails, [](QQuickItem* thumbnail) {
                   return thumbnail->property("ready").toBool();
               });
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return previewsShown(); }, 60000));
    for (const std::string& photo : photos) EXPECT_EQ(accessTime(photo), longAgo) << photo;
}

} // namespace
} // namespace sorvane::testing
