/*
 * Checks the large files screen from two sides: its rules as static functions with fixed input,
 * and a whole presenter attached to an application model. Files reach the model either through a
 * real scan of the fixture's home folder or directly through setLargeFiles. The presenter narrows
 * that list by age and kind, and the tests read the outcome from the shown files, the row roles
 * and the texts. Ticks are kept apart from the filters, so what is shown and what would be trashed
 * can differ. Scans and moves to the Trash finish later, so the tests wait for them before they
 * look at the result.
 */
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QSignalSpy>
#include <QUrl>

#include "app/diskclean/BigFileRows.hpp"
#include "app/diskclean/BigFilesPresenter.hpp"
#include "app/model/TextFormatting.hpp"
#include "tests/app/model/AppModelFixture.hpp"

namespace sorvane {
namespace {

using testing::AppModelTest;
using testing::waitUntil;
using std::chrono::days;
using Kind = LargeFile::Kind;
namespace fs = std::filesystem;

// Decimal, like the labels: sizeLabel turns this same number into "1 GB". The 64-bit type matters,
// because 4 * GB would not fit into 32 bits.
constexpr std::int64_t GB = 1'000'000'000;

class BigFilesPresenterTest : public AppModelTest {
protected:
    // A sparse file: as big as the list says, without taking that room on the disk.
    LargeFile sparse(const std::string& relative, std::int64_t size, Kind kind = Kind::other,
                     std::optional<days> unused = std::nullopt) {
        const fs::path path = home.path() / relative;
        fs::create_directories(path.parent_path());
        { std::ofstream touch(path); }
        // resize_file works only on a file that exists, so the block above creates it and closes
        // the stream before the size is changed.
        fs::resize_file(path, static_cast<std::uintmax_t>(size));
        LargeFile file{path.string(), ByteCount{size}, std::nullopt, kind};
        // Without an age the last use stays empty, which a row shows as a dash and the age filter
        // treats as long unused.
        if (unused) file.lastUsed = std::chrono::system_clock::now() - *unused;
        return file;
    }

    std::unique_ptr<BigFilesPresenter> present(AppModel& model) {
        auto presenter = std::make_unique<BigFilesPresenter>();
        // Set before the model is attached, so that reveal() ends in the list the test can read.
        presenter->revealFile = [this](const QString& path) { revealed.append(path); };
        presenter->setModel(&model);
        return presenter;
    }

    // Gives the names after filtering and in shown order, so one comparison covers both.
    static QStringList shownNames(const BigFilesPresenter& presenter) {
        QStringList names;
        for (const LargeFile& file : presenter.shownFiles()) names.append(QString::fromStdString(file.name()));
        return names;
    }
    // Asks the row model through an index and a role, the way a list view does.
    static QVariant role(BigFilesPresenter& presenter, int row, BigFileRows::Role role) {
        auto* rows = presenter.files();
        return rows->data(rows->index(row, 0), role);
    }
    // The log has no newline after its last line, hence the one added: "a\\nb" has one newline and
    // two lines. An empty log needs its own case, or it would count as one line. The tests compare
    // this number before and after a step to tell whether a new scan wrote anything.
    static std::size_t logLines(const AppModel& model) {
        const std::string log = model.largeFilesRun().log.text();
        return log.empty() ? 0 : static_cast<std::size_t>(std::ranges::count(log, '\n')) + 1;
    }

    QStringList revealed;
};

TEST(BigFilesPresenterRules, SizeLabels) {
    EXPECT_EQ(BigFilesPresenter::sizeLabel(100'000'000), QStringLiteral("100 MB"));
    EXPECT_EQ(BigFilesPresenter::sizeLabel(500'000'000), QStringLiteral("500 MB"));
    // One byte short of a gigabyte is cut down, not rounded up to "1000 MB" or "1 GB".
    EXPECT_EQ(BigFilesPresenter::sizeLabel(999'999'999), QStringLiteral("999 MB"));
    EXPECT_EQ(BigFilesPresenter::sizeLabel(1'000'000'000), QStringLiteral("1 GB"));
}

TEST(BigFilesPresenterRules, FolderTextShortensOnlyAWholeLeadingHome) {
    const QString home = QStringLiteral("/home/ann");
    // "/home/anna" begins with the same nine characters as the home folder, so comparing the start
    // of the text is not enough; the match has to end at a separator. In "/srv/home/ann" the home
    // path is there but does not lead. A file directly under the root keeps "/" and not an empty
    // text.
    const std::pair<const char*, const char*> cases[] = {
        {"/home/ann/disk.iso", "~"},
        {"/home/ann/Movies/Trips/a.mkv", "~/Movies/Trips"},
        {"/home/anna/b.zip", "/home/anna"},
        {"/srv/home/ann/c.zip", "/srv/home/ann"},
        {"/d.iso", "/"},
    };
    for (const auto& [path, folder] : cases)
        EXPECT_EQ(BigFilesPresenter::folderText(QString::fromUtf8(path), home), QString::fromUtf8(folder)) << path;
}

TEST(BigFilesPresenterRules, AgeAndKindFiltersKeepTheOrder) {
    // One clock reading serves both the files and the filter, so the ages below are exact.
    const auto now = std::chrono::system_clock::now();
    const auto file = [&](const char* path, Kind kind, std::optional<days> unused) {
        LargeFile f{path, ByteCount{1}, std::nullopt, kind};
        if (unused) f.lastUsed = now - *unused;
        return f;
    };
    // 366 and 364 days lie just on either side of one year, and 800 days lies beyond two. The disk
    // image has no last use at all.
    const std::vector<LargeFile> files{
        file("/h/old.mkv", Kind::video, days(366)),
        file("/h/recent.mkv", Kind::video, days(364)),
        file("/h/never.iso", Kind::diskImage, std::nullopt),
        file("/h/ancient.zip", Kind::archive, days(800)),
    };
    const auto paths = [](const std::vector<LargeFile>& list) {
        std::vector<std::string> out;
        for (const auto& f : list) out.push_back(f.path);
        return out;
    };
    using V = std::vector<std::string>;
    // An age of 0 sets no limit, and without a kind the list comes back whole.
    EXPECT_EQ(paths(BigFilesPresenter::visibleFiles(files, 0, std::nullopt, now)),
              (V{"/h/old.mkv", "/h/recent.mkv", "/h/never.iso", "/h/ancient.zip"}));
    // The age is in years: the video of 364 days drops out, and the file with no known last use
    // stays.
    EXPECT_EQ(paths(BigFilesPresenter::visibleFiles(files, 1, std::nullopt, now)),
              (V{"/h/old.mkv", "/h/never.iso", "/h/ancient.zip"}));
    // Two years are about 730 days, so 366 no longer passes but 800 does.
    EXPECT_EQ(paths(BigFilesPresenter::visibleFiles(files, 2, std::nullopt, now)),
              (V{"/h/never.iso", "/h/ancient.zip"}));
    // Both filters have to hold: the disk image passes the age but not the kind, the recent video
    // the kind but not the age.
    EXPECT_EQ(paths(BigFilesPresenter::visibleFiles(files, 1, Kind::video, now)), (V{"/h/old.mkv"}));
    EXPECT_TRUE(BigFilesPresenter::visibleFiles(files, 0, Kind::other, now).empty());
}

TEST_F(BigFilesPresenterTest, TheFirstAppearanceScansAndALaterOneShowsTheKeptResult) {
    const auto model = makeModel();
    // Sparse files take no room, so the scan finds real bytes under a lowered minimum.
    home.file("Downloads/disk.iso", 300'000);
    model->setLargeFileMinimum(100'000);
    auto presenter = present(*model);
    // Attaching a model starts no scan; that is left to appear().
    EXPECT_EQ(presenter->listState(), QStringLiteral("empty"));
    EXPECT_EQ(presenter->figureText(), formatFileBytes(model->t(), 0));

    presenter->appear();
    // The flag is already set when appear() returns, so no waiting is needed to see it.
    EXPECT_TRUE(presenter->scanning());
    EXPECT_EQ(presenter->listState(), QStringLiteral("scanning"));
    ASSERT_TRUE(waitUntil([&] { return !presenter->scanning(); }));
    EXPECT_EQ(shownNames(*presenter), QStringList{QStringLiteral("disk.iso")});
    EXPECT_EQ(presenter->listState(), QStringLiteral("list"));

    const std::size_t lines = logLines(*model);
    // A new presenter on the same model: the result is kept by the model, so it outlives the
    // presenter that asked for the scan. An unchanged log shows that appear() did not scan again.
    presenter = present(*model);
    presenter->appear();
    EXPECT_EQ(logLines(*model), lines);
    EXPECT_EQ(shownNames(*presenter), QStringList{QStringLiteral("disk.iso")});
}

TEST_F(BigFilesPresenterTest, ANewSizeRescansAndTheSameSizeDoesNot) {
    const auto model = makeModel();
    home.file("Downloads/disk.iso", 300'000);
    model->setLargeFileMinimum(100'000);
    auto presenter = present(*model);
    presenter->appear();
    // Waiting for a file as well as for the end of the scan makes the test stop here if the scan
    // found nothing.
    ASSERT_TRUE(waitUntil([&] { return !presenter->scanning() && !presenter->shownFiles().empty(); }));
    const std::size_t lines = logLines(*model);

    // This equals the minimum set on the model above, so choosing it changes nothing and must
    // leave the log alone.
    presenter->chooseSize(100'000);
    EXPECT_EQ(logLines(*model), lines);
    EXPECT_FALSE(presenter->scanning());

    // Created after the choice that changed nothing, so the one signal counted below belongs to
    // the new size.
    QSignalSpy filters(presenter.get(), &BigFilesPresenter::filtersChanged);
    presenter->chooseSize(1'000'000'000);
    EXPECT_EQ(presenter->sizeValue(), QStringLiteral("1 GB"));
    EXPECT_EQ(filters.count(), 1);
    EXPECT_TRUE(presenter->scanning());
    ASSERT_TRUE(waitUntil([&] { return !presenter->scanning(); }));
    // The file has 300'000 bytes and falls under the new minimum of 1 GB.
    EXPECT_EQ(presenter->listState(), QStringLiteral("empty"));
}

TEST_F(BigFilesPresenterTest, HiddenTicksCountForTheTrashButNotForTheFigure) {
    const auto model = makeModel();
    const LargeFile film = sparse("Movies/trip.mkv", 4 * GB, Kind::video, days(30));
    const LargeFile image = sparse("Downloads/debian.iso", 2 * GB, Kind::diskImage);
    const LargeFile archive = sparse("old.zip", GB / 2, Kind::archive, days(900));
    model->setLargeFiles({film, image, archive});
    auto presenter = present(*model);
    // 4 + 2 + 0.5 GB: with no filter set, the figure covers the whole list.
    EXPECT_EQ(presenter->figureText(), formatFileBytes(model->t(), 6'500'000'000));
    EXPECT_FALSE(presenter->actionsEnabled());
    EXPECT_EQ(presenter->trashTitle(), QStringLiteral("Select items first"));

    // setSelected gives the tick a state and flip turns it over; both find the file by its path.
    presenter->setSelected(QString::fromStdString(film.path), true);
    presenter->flip(QString::fromStdString(archive.path));
    presenter->chooseAge(1);
    EXPECT_EQ(presenter->ageValue(), QStringLiteral("1 year"));
    presenter->setKind(QStringLiteral("archive"));

    // The age takes out the film, used 30 days ago, and the kind takes out the disk image. The
    // figure then counts the 0.5 GB still shown, while the button counts both ticked files, 4 +
    // 0.5 GB, the hidden film included.
    EXPECT_EQ(shownNames(*presenter), QStringList{QStringLiteral("old.zip")});
    EXPECT_EQ(presenter->figureText(), formatFileBytes(model->t(), GB / 2));
    EXPECT_EQ(presenter->trashTitle(),
              QStringLiteral("Move %1 to Trash").arg(formatFileBytes(model->t(), 4'500'000'000)));
    EXPECT_TRUE(presenter->actionsEnabled());

    // The film was opened a month ago.
    presenter->setKind(QStringLiteral("video"));
    EXPECT_EQ(presenter->listState(), QStringLiteral("empty"));
    // The list is empty, yet the ticks remain, so the button must stay usable.
    EXPECT_TRUE(presenter->actionsEnabled());
    // Anything but a kind is the all chip.
    presenter->setKind(QStringLiteral("nonsense"));
    EXPECT_EQ(presenter->kind(), QString());
    // The age limit of one year still holds, which is why the film is missing even with all kinds
    // shown.
    EXPECT_EQ(shownNames(*presenter), (QStringList{QStringLiteral("debian.iso"), QStringLiteral("old.zip")}));

    presenter->trash();
    // The selection empties once the move is done, so the files are checked only after that.
    ASSERT_TRUE(waitUntil([&] { return model->selectedLargeFiles().empty(); }));
    // The film went too, although the filters hid it when trash() was called.
    EXPECT_FALSE(fs::exists(film.path));
    EXPECT_TRUE(fs::exists(dataHome / "Trash/files/old.zip"));
    EXPECT_EQ(shownNames(*presenter), QStringList{QStringLiteral("debian.iso")});
    EXPECT_FALSE(presenter->actionsEnabled());
}

TEST_F(BigFilesPresenterTest, RowsCarryTheirTextsAndFollowTheTicks) {
    const auto model = makeModel();
    const LargeFile big = sparse("Movies/Trips/trip.mkv", 4 * GB, Kind::video, days(3));
    const LargeFile small = sparse("tiny.bin", 1, Kind::other);
    model->setLargeFiles({big, small});
    auto presenter = present(*model);
    const QString bigPath = QString::fromStdString(big.path);
    EXPECT_EQ(presenter->ids(), (QStringList{bigPath, QString::fromStdString(small.path)}));

    EXPECT_EQ(role(*presenter, 0, BigFileRows::NameRole), QStringLiteral("trip.mkv"));
    EXPECT_EQ(role(*presenter, 0, BigFileRows::FolderRole), QStringLiteral("~/Movies/Trips"));
    EXPECT_EQ(role(*presenter, 0, BigFileRows::LastUsedRole), QStringLiteral("3 days ago"));
    EXPECT_EQ(role(*presenter, 0, BigFileRows::SizeRole), formatFileBytes(model->t(), 4 * GB));
    EXPECT_DOUBLE_EQ(role(*presenter, 0, BigFileRows::FractionRole).toDouble(), 1.0);
    EXPECT_EQ(role(*presenter, 1, BigFileRows::FolderRole), QStringLiteral("~"));
    EXPECT_EQ(role(*presenter, 1, BigFileRows::LastUsedRole), QStringLiteral("—"));
    // The fraction is the size over the largest size in the list, here 1 byte over 4 GB, and it is
    // not raised to a visible minimum.
    EXPECT_DOUBLE_EQ(role(*presenter, 1, BigFileRows::FractionRole).toDouble(), 1.0 / (4.0 * GB));

    // A tick may only report changed data. A model reset would make an attached view throw away
    // its rows and rebuild them.
    QSignalSpy changed(presenter->files(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(presenter->files(), &QAbstractItemModel::modelReset);
    presenter->flip(bigPath);
    EXPECT_TRUE(role(*presenter, 0, BigFileRows::SelectedRole).toBool());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(reset.count(), 0);
    presenter->flip(bigPath);
    EXPECT_FALSE(role(*presenter, 0, BigFileRows::SelectedRole).toBool());

    presenter->reveal(bigPath);
    EXPECT_EQ(revealed, QStringList{bigPath});
}

TEST_F(BigFilesPresenterTest, TheCancelledNoticeWinsOverTheMoveNotice) {
    const auto model = makeModel();
    auto presenter = present(*model);
    EXPECT_EQ(presenter->detailKind(), QString());
    EXPECT_EQ(presenter->detailText(), QString());

    // A move in dry run says why nothing moved.
    settings->setValue(QStringLiteral("dryRun"), true);
    // Made after the setting was written, so this model starts in dry run, unlike the one above.
    const auto dry = makeModel();
    const LargeFile file = sparse("a.iso", GB);
    dry->setLargeFiles({file});
    dry->setSelectedLargeFiles({file.path});
    presenter->setModel(dry.get());
    presenter->move(QUrl(QStringLiteral("https://example.invalid/folder")));
    // An address that is not a local folder is ignored: no move starts and no notice appears.
    EXPECT_EQ(presenter->detailKind(), QString());
    presenter->move(QUrl::fromLocalFile(QString::fromStdString(home.str())));
    EXPECT_EQ(presenter->detailKind(), QStringLiteral("moved"));
    EXPECT_EQ(presenter->detailText(), QStringLiteral("Nothing was moved: dry run is on."));
    EXPECT_TRUE(fs::exists(file.path));

    // The move notice is still set at this point, so both compete and the cancelled one has to
    // win.
    dry->largeFilesCancelled()->show();
    EXPECT_EQ(presenter->detailKind(), QStringLiteral("cancelled"));
    EXPECT_EQ(presenter->detailText(), QStringLiteral("Scan cancelled"));
}

} // namespace
} // namespace sorvane
