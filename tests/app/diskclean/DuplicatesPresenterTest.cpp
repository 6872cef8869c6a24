/*
 * Checks what the duplicates page shows, in two ways. The static row and summary functions get
 * hand-made groups, so caps, sums and wording can be tested without a scan. A presenter attached
 * to a real model is driven through scan, ticks and removal, and its content goes from "prompt"
 * over "progress" to "results" or "none". The model must be set first, and setPhotos(true) turns
 * the presenter from equal files to similar photos before a scan is started.
 */
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QSignalSpy>

#include "app/diskclean/DuplicatesPresenter.hpp"
#include "platform/qt/FolderPhotoLibrary.hpp"
#include "tests/app/model/AppModelFixture.hpp"

namespace sorvane {
namespace {

using testing::AppModelTest;
using testing::waitUntil;
namespace fs = std::filesystem;

// The paths need not exist: rows and sums are worked out from the group's own data. Index 3 with
// two copies gives copy0 and copy1 in a folder named 3.
DuplicateGroup fileGroup(int index, std::int64_t size, int copies) {
    DuplicateGroup group{std::to_string(index), ByteCount{size}, {}};
    for (int i = 0; i < copies; ++i)
        group.files.push_back(
            {"/home/ann/Documents/" + std::to_string(index) + "/copy" + std::to_string(i), {}});
    return group;
}

// The order of the sizes matters, as the first photo is the one kept. Sizes 900, 400 and 300 leave
// 700 bytes to gain.
SimilarPhotoGroup photoGroup(int index, std::vector<std::int64_t> sizes) {
    SimilarPhotoGroup group;
    for (std::size_t i = 0; i < sizes.size(); ++i)
        group.photos.push_back({"photos://" + std::to_string(index) + "/p" + std::to_string(i) + ".jpg",
                                ByteCount{sizes[i]},
                                0,
                                {}});
    return group;
}

class DuplicatesPresenterTest : public AppModelTest {
protected:
    // The mark is written first and the file then stretched with zeros, so files of one size and
    // one mark are equal.
    std::string copy(const std::string& relative, std::int64_t size, char mark) {
        const fs::path path = home.path() / relative;
        fs::create_directories(path.parent_path());
        {
            std::ofstream out(path, std::ios::binary);
            out.put(mark);
        }
        fs::resize_file(path, static_cast<std::uintmax_t>(size));
        return path.string();
    }
    static void await(const QFuture<void>& future) {
        ASSERT_TRUE(waitUntil([&] { return future.isFinished(); }));
    }
};

// The lists are cut at a fixed number of rows, 100 for files and 60 for photos. The sums must be
// taken from the full groups and not from the rows shown.
TEST_F(DuplicatesPresenterTest, ListsAtMostTheCapWhileTheSummaryCoversEveryGroup) {
    const auto model = makeModel();
    const Localizer& t = model->t();
    struct Case {
        const char* name;
        int groups;
        std::size_t listed;
        std::int64_t reclaimable;
    };
    // Files: each group 1 MB in three copies frees 2 MB; a lone copy frees nothing.
    for (const Case& c : {Case{"few", 3, 3, 6'000'000}, Case{"at the cap", 100, 100, 200'000'000},
                          Case{"over the cap", 150, 100, 300'000'000}}) {
        SCOPED_TRACE(c.name);
        std::vector<DuplicateGroup> groups;
        for (int i = 0; i < c.groups; ++i) groups.push_back(fileGroup(i, 1'000'000, 3));
        // A group with a single copy adds one to the group count and nothing to the bytes.
        groups.push_back(fileGroup(c.groups, 5'000'000, 1));
        const auto rows = DuplicatesPresenter::fileRows(groups, t, QStringLiteral("/home/ann"));
        // The lone group takes a row too where there is room: 3 + 1 gives 4 rows, while 100 + 1
        // and 150 + 1 both stop at 100.
        EXPECT_EQ(rows.size(), std::min<std::size_t>(c.listed + 1, 100));
        const auto summary = DuplicatesPresenter::summaryOf(groups);
        // Over the cap, 150 groups x 2 spare copies x 1,000,000 bytes make 300,000,000, although
        // 50 of those groups have no row.
        EXPECT_EQ(summary.reclaimable.bytes, c.reclaimable);
        EXPECT_EQ(summary.groups, static_cast<std::size_t>(c.groups) + 1);
    }
    // Photos: every photo but the first counts; 60 groups are listed.
    std::vector<SimilarPhotoGroup> photos;
    for (int i = 0; i < 70; ++i) photos.push_back(photoGroup(i, {900, 400, 300}));
    const FolderPhotoLibrary pictures(home.dir("Pictures"), {});
    const auto rows = DuplicatesPresenter::photoRows(photos, t, QString::fromStdString(home.str()), pictures);
    EXPECT_EQ(rows.size(), 60U);
    // 400 + 300 bytes in each of 70 groups, ten more than are listed.
    EXPECT_EQ(DuplicatesPresenter::summaryOf(photos),
              (DuplicatesPresenter::Summary{ByteCount{70 * 700}, 70}));
    ASSERT_EQ(rows[0].entries.size(), 3U);
    EXPECT_TRUE(rows[0].entries[0].kept);
    EXPECT_FALSE(rows[0].entries[1].kept);
    EXPECT_TRUE(rows[0].entries[0].thumbnail.startsWith(QStringLiteral("image://thumbnail/")));

    // A file row: the group's header, the name, the folder with a leading home only written "~".
    std::vector<DuplicateGroup> files{DuplicateGroup{
        "h", ByteCount{2'000'000}, {{"/home/ann/Music/a.mp3", {}}, {"/home/anna/home/ann/b.mp3", {}}}}};
    // The second path begins with the same characters as the home but lies in a different folder,
    // and it holds the home's path again further in. Neither may be shortened.
    const auto fileRow = DuplicatesPresenter::fileRows(files, t, QStringLiteral("/home/ann"))[0];
    // The size in the header is that of one copy, not the 4 MB of both.
    EXPECT_EQ(fileRow.header, "2 copies · 2 MB");
    EXPECT_EQ(fileRow.entries[0].folder, "~/Music");
    EXPECT_EQ(fileRow.entries[1].folder, "/home/anna/home/ann");
    EXPECT_EQ(fileRow.entries[1].name, "b.mp3");
    EXPECT_EQ(fileRow.entries[1].size, "2 MB");
}

// A photo is told apart by its file's name and folder; one whose file is gone says where it was kept.
TEST_F(DuplicatesPresenterTest, PhotosAreNamedByTheirFiles) {
    const auto model = makeModel();
    const std::string pictures = home.dir("Pictures");
    copy("Pictures/2024/Lake/shore.jpg", 10, 'a');
    copy("Pictures/shore.jpg", 10, 'a');
    SimilarPhotoGroup group;
    // The first two have files on disk and share a name, so only the folder tells them apart. The
    // third has none and takes the fallback name.
    for (const char* id : {"2024/Lake/shore.jpg", "shore.jpg", "gone.jpg"})
        group.photos.push_back({"photos://" + std::string(id), ByteCount{10}, 1, {}});
    const auto entries = DuplicatesPresenter::photoRows({group}, model->t(), QString::fromStdString(home.str()),
                                                        FolderPhotoLibrary(pictures, {}))[0]
                             .entries;
    struct Expected {
        const char* name;
        const char* folder;
        bool library;
    };
    const std::vector<Expected> expected{
        {"shore.jpg", "~/Pictures/2024/Lake", false},
        {"shore.jpg", "~/Pictures", false},
        {"In Pictures", "", true},
    };
    ASSERT_EQ(entries.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].name, QString::fromLatin1(expected[i].name));
        EXPECT_EQ(entries[i].folder, QString::fromLatin1(expected[i].folder));
        EXPECT_EQ(entries[i].library, expected[i].library);
        // The row keeps the photo's identifier and not the path of its file, even where the file
        // was found.
        EXPECT_EQ(entries[i].path, QString::fromStdString(group.photos[i].path));
    }

    // A tap on a photo shows its file; a photo without one shows nothing.
    DuplicatesPresenter presenter;
    presenter.setModel(model.get());
    presenter.setPhotos(true);
    std::vector<QString> revealed;
    // Replaces the hook that would show a file with one that records the path, so the calls can be
    // compared in order.
    presenter.revealFile = [&](const QString& path) { revealed.push_back(path); };
    presenter.openThumbnail(QStringLiteral("photos://2024/Lake/shore.jpg"));
    presenter.openThumbnail(QStringLiteral("photos://gone.jpg"));
    // Four taps give two calls. gone.jpg has no file and this one points out of the pictures
    // folder, so neither reaches the hook; the plain path after it is passed on as it is.
    presenter.openThumbnail(QStringLiteral("photos://../outside.jpg"));
    presenter.openThumbnail(QStringLiteral("/x/a.jpg"));
    EXPECT_EQ(revealed, (std::vector<QString>{QString::fromStdString(pictures + "/2024/Lake/shore.jpg"),
                                              QStringLiteral("/x/a.jpg")}));
}

// Follows the ticks through rows, figure and button at once. Whatever is ticked, one copy of a
// group is not counted, and a change of ticks must alter existing rows and not rebuild the list.
TEST_F(DuplicatesPresenterTest, TicksFollowTheKeepOneRuleAndUpdateRowsInPlace) {
    const auto model = makeModel();
    const std::string kept = copy("Documents/a.bin", 2'000'000, 'a');
    const std::string second = copy("Downloads/a.bin", 2'000'000, 'a');
    const std::string third = copy("Desktop/a.bin", 2'000'000, 'a');
    copy("Documents/b.bin", 3'000'000, 'b');
    copy("Music/b.bin", 3'000'000, 'b');

    DuplicatesPresenter presenter;
    presenter.setModel(model.get());
    EXPECT_EQ(presenter.content(), "prompt");
    EXPECT_EQ(presenter.promptIcon(), "square.on.square");
    EXPECT_FALSE(presenter.dockShown());
    presenter.scan();
    // Read without waiting: the page has to change as soon as the scan is asked for.
    EXPECT_EQ(presenter.content(), "progress");
    ASSERT_TRUE(waitUntil([&] { return presenter.content() == u"results"; }));
    EXPECT_TRUE(presenter.dockShown());
    // Two spare copies of 2 MB and one of 3 MB.
    EXPECT_EQ(presenter.figureText(), "7 MB");
    EXPECT_EQ(presenter.groupsText(), "2 groups");
    EXPECT_EQ(presenter.trashTitle(), "Move 7 MB to Trash");
    EXPECT_TRUE(presenter.trashEnabled());

    const DuplicateGroupRows& rows = presenter.groupRows();
    ASSERT_EQ(rows.rowCount(), 2);
    // Which group comes first is not assumed; the one with three copies is found by its row count.
    DuplicateEntryRows* entries = rows.entriesOf(0)->rowCount() == 3 ? rows.entriesOf(0) : rows.entriesOf(1);
    ASSERT_EQ(entries->rowCount(), 3);
    EXPECT_EQ(entries->data(entries->index(0), DuplicateEntryRows::PathRole).toString().toStdString(), kept);
    const auto selected = [&](int row) {
        return entries->data(entries->index(row), DuplicateEntryRows::SelectedRole).toBool();
    };
    EXPECT_FALSE(selected(0));
    EXPECT_TRUE(selected(1));
    EXPECT_TRUE(selected(2));

    // The spies are attached after the results are in, so they count only what the ticks cause.
    QSignalSpy resets(presenter.groups(), &QAbstractItemModel::modelReset);
    QSignalSpy changed(entries, &QAbstractItemModel::dataChanged);
    // Every copy ticked: the first still stays, in the figure as in the removal.
    presenter.flip(QString::fromStdString(kept));
    EXPECT_TRUE(selected(0));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(presenter.trashTitle(), "Move 7 MB to Trash");
    // The kept copy ticked, another not: the kept one counts.
    presenter.setSelected(QString::fromStdString(second), false);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(presenter.trashTitle(), "Move 7 MB to Trash");
    // Nothing ticked: the button asks for a choice.
    model->duplicates()->setSelectedDuplicates({});
    EXPECT_EQ(presenter.trashTitle(), model->t().string(QStringLiteral("bigFiles.selectFirst")));
    EXPECT_FALSE(presenter.trashEnabled());
    EXPECT_TRUE(presenter.dockShown());
    // No reset so far: the rows were updated in place, and the entries pointer taken above still
    // belongs to the list shown.
    EXPECT_EQ(resets.count(), 0);

    presenter.setSelected(QString::fromStdString(kept), true);
    presenter.setSelected(QString::fromStdString(third), true);
    presenter.trash();
    // Both conditions are needed. The content is "results" before the removal too, and only the
    // new scan brings the two groups down to one.
    ASSERT_TRUE(waitUntil([&] { return presenter.content() == u"results" && rows.rowCount() == 1; }));
    EXPECT_TRUE(fs::exists(second));
    // The first copy is not protected as such. With the second left unticked one copy remains
    // anyway, so the first may go.
    EXPECT_FALSE(fs::exists(kept));
    EXPECT_FALSE(fs::exists(third));

    std::vector<QString> revealed;
    presenter.revealFile = [&](const QString& path) { revealed.push_back(path); };
    presenter.reveal(QStringLiteral("/x/b.jpg"));
    EXPECT_EQ(revealed, (std::vector<QString>{QStringLiteral("/x/b.jpg")}));
}

TEST_F(DuplicatesPresenterTest, AScanThatFindsNothingOffersToScanAgain) {
    const auto model = makeModel();
    DuplicatesPresenter presenter;
    presenter.setModel(model.get());
    presenter.setPhotos(true);
    // The folder must be there, though empty: a scan that cannot read it raises an alert and does
    // not end in "none".
    fs::create_directories(home.path() / "Pictures");
    EXPECT_EQ(presenter.promptIcon(), "photo.on.rectangle");
    EXPECT_EQ(presenter.texts()["title"], model->t().string(QStringLiteral("nav.similarPhotos")));
    presenter.scan();
    ASSERT_TRUE(waitUntil([&] { return presenter.content() == u"none"; }));
    EXPECT_EQ(presenter.promptIcon(), "checkmark");
    EXPECT_EQ(presenter.promptText(), model->t().string(QStringLiteral("dup.photosNone")));
    EXPECT_EQ(presenter.promptAction(), model->t().string(QStringLiteral("common.scanAgain")));
    EXPECT_FALSE(presenter.dockShown());
}

// In inert mode the request starts nothing, so the page must say so instead of staying silent or
// showing progress.
TEST_F(DuplicatesPresenterTest, InertModeSaysThePhotoSearchDoesNotRun) {
    const auto model = makeModel({QStringLiteral("Sorvane"), QStringLiteral("-snapshot")});
    DuplicatesPresenter presenter;
    presenter.setModel(model.get());
    presenter.setPhotos(true);
    presenter.scan();
    // No wait is needed, since there is no scan whose end could change the text.
    EXPECT_EQ(presenter.promptText(), model->t().string(QStringLiteral("inert.notDone")));
    EXPECT_EQ(presenter.content(), "prompt");
}

} // namespace
} // namespace sorvane
