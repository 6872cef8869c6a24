#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <sys/stat.h>

#include "platform/qt/FolderPhotoLibrary.hpp"
#include "scanning/PhotoFeaturePrint.hpp"
#include "scanning/PhotoLibraryFinder.hpp"
#include "tests/platform/ExifFixture.hpp"
#include "tests/support/AsNobody.hpp"
#include "tests/support/Scene.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

// A quality of -1 leaves the choice to Qt's default for the format.
QByteArray encoded(const QImage& image, const char* format = "JPEG", int quality = 90) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

std::string save(const TempDir& dir, const std::string& relative, const QByteArray& bytes) {
    // The view carries an explicit length, as image data contains zero bytes that would end a C
    // string early.
    return dir.write(relative, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

// Sets access and modification time alike. A failed assertion here returns only from this helper,
// so the calling test carries on but is marked as failed.
void setModified(const std::string& path, std::int64_t seconds) {
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// For tests that delete nothing: it refuses every move, so a deletion made by mistake would leave
// the file in place.
std::expected<void, std::string> noTrash(const std::string&) {
    return std::unexpected(std::string("unused"));
}

// Integer division rounds the margins down: 3 percent of 640 by 480 takes 19 and 14 pixels from
// each side and leaves 602 by 452.
QImage cropped(const QImage& image, int percentPerSide) {
    const int dx = image.width() * percentPerSide / 100;
    const int dy = image.height() * percentPerSide / 100;
    return image.copy(dx, dy, image.width() - 2 * dx, image.height() - 2 * dy);
}

// Near-duplicates as a photo library collects them: the same picture re-encoded, resized, slightly cropped.
const std::vector<std::pair<const char*, std::function<QByteArray(const QImage&)>>>& nearCopies() {
    static const std::vector<std::pair<const char*, std::function<QByteArray(const QImage&)>>> copies{
        {"png", [](const QImage& i) { return encoded(i, "PNG", -1); }},
        {"jpeg quality 25", [](const QImage& i) { return encoded(i, "JPEG", 25); }},
        {"half size",
         [](const QImage& i) {
             return encoded(i.scaled(i.size() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
         }},
        {"2560 wide",
         [](const QImage& i) { return encoded(i.scaledToWidth(2560, Qt::SmoothTransformation)); }},
        {"crop 3% a side", [](const QImage& i) { return encoded(cropped(i, 3)); }},
    };
    return copies;
}

TEST(FolderPhotoLibrary, NearCopiesFallInsideTheThresholdAndOtherPicturesOutside) {
    TempDir pictures;
    std::vector<std::string> originals;
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        const QImage picture = testing::scene(seed);
        originals.push_back("p" + std::to_string(seed) + ".jpg");
        save(pictures, originals.back(), encoded(picture));
        for (std::size_t c = 0; c < nearCopies().size(); ++c) {
            // PNG and JPEG data share the extension .img, so these files can only be decoded by
            // their content.
            save(pictures, "copies/" + std::to_string(seed) + "-" + std::to_string(c) + ".img",
                 nearCopies()[c].second(picture));
        }
    }
    const FolderPhotoLibrary library(pictures.str(), noTrash);
    // Takes the finder's thumbnail size, so the prints are compared at the scale the threshold is
    // meant for.
    const auto printOf = [&](const std::string& identifier) {
        const auto asset = library.asset(identifier);
        EXPECT_TRUE(asset) << identifier;
        const auto bitmap =
            library.image(*asset, PhotoLibraryFinder::thumbnailSide, PhotoContentMode::aspectFit);
        EXPECT_TRUE(bitmap) << identifier;
        return *PhotoFeaturePrint::of(*bitmap);
    };
    // Read from a default finder, so the test follows the value the search really uses.
    const float threshold = PhotoLibraryFinder{}.threshold;
    std::vector<PhotoFeaturePrint> prints;
    for (std::size_t i = 0; i < originals.size(); ++i) {
        prints.push_back(printOf(originals[i]));
        for (std::size_t c = 0; c < nearCopies().size(); ++c) {
            const auto copy = printOf("copies/" + std::to_string(i + 1) + "-" + std::to_string(c) + ".img");
            EXPECT_LT(*prints.back().distance(copy), threshold)
                << originals[i] << ", " << nearCopies()[c].first;
        }
    }
    // Every pair of different pictures is compared once, 12 * 11 / 2 = 66 pairs. Together with the
    // loop above this pins the threshold from both sides: raising it may join strangers, lowering
    // it may lose copies.
    for (std::size_t i = 0; i < prints.size(); ++i) {
        for (std::size_t j = i + 1; j < prints.size(); ++j) {
            EXPECT_GT(*prints[i].distance(prints[j]), threshold) << originals[i] << " vs " << originals[j];
        }
    }
}

TEST(FolderPhotoLibrary, SearchGroupsCopiesOfEachPicture) {
    TempDir pictures;
    // Each file is dated one second after the one before, so a picture and its small copy are
    // neighbours by date, followed by an unrelated scene.
    std::int64_t when = 1'600'000'000;
    for (std::uint32_t seed = 20; seed < 23; ++seed) {
        const QImage picture = testing::scene(seed);
        setModified(save(pictures, "trip/" + std::to_string(seed) + ".jpg", encoded(picture)), when++);
        setModified(save(pictures, "trip/" + std::to_string(seed) + "-small.jpg",
                         encoded(picture.scaledToWidth(320, Qt::SmoothTransformation), "JPEG", 60)),
                    when++);
        setModified(save(pictures, "other/" + std::to_string(seed) + ".png",
                         encoded(testing::scene(seed + 100), "PNG")),
                    when++);
    }
    FolderPhotoLibrary library(pictures.str(), noTrash);
    std::vector<double> reported;
    const auto groups = PhotoLibraryFinder{}.find(library, {}, [&](double f) { reported.push_back(f); });
    ASSERT_EQ(groups.size(), 3U);
    for (const auto& group : groups) {
        // The unrelated scenes, seeds 120 to 122, must not appear, which leaves the original and
        // its small copy.
        ASSERT_EQ(group.photos.size(), 2U);
        // The larger photo is the keeper.
        EXPECT_EQ(group.photos[0].pixels, 640 * 480);
        EXPECT_TRUE(group.photos[1].path.ends_with("-small.jpg")) << group.photos[1].path;
        EXPECT_TRUE(group.photos[0].path.starts_with("photos://trip/"));
    }
    // Nine photos give ten progress reports, and the last must be exactly 1.0 so that a progress
    // display can finish.
    EXPECT_EQ(reported.size(), 10U);
    EXPECT_EQ(reported.back(), 1.0);
}

// A picture with a faint ghost of another over it, as an edit or a collage leaves one: still a variant of
// the first, yet close enough to the second that likeness chained through it would join two pictures.
QImage ghosted(const QImage& picture, const QImage& other, double opacity) {
    // The conversion yields an opaque image that QPainter can draw on, and painting on the result
    // leaves the caller's picture as it was. At opacity 0.5 a channel of 200 under one of 100
    // becomes about 150.
    QImage result = picture.convertToFormat(QImage::Format_RGB32);
    QPainter painter(&result);
    painter.setOpacity(opacity);
    painter.drawImage(result.rect(), other);
    return result;
}

// Originals taken years before their variants were saved: date order puts every original before every
// variant. One edit of p6 carries a ghost of p7 at half strength, which leaves it within the threshold of
// both (about 0.3 against 0.35): likeness chained through it would join two different pictures. A group
// holds one picture's files; the edit, as much the one picture as the other, joins one of them, never both.
TEST(FolderPhotoLibrary, VariantsDatedFarFromTheirOriginalsNeverJoinTwoPictures) {
    TempDir pictures;
    constexpr std::uint32_t count = 10;
    constexpr std::int64_t taken = 1'560'000'000;    // 2019
    constexpr std::int64_t variants = 1'720'000'000; // 2024
    std::vector<QImage> scenes;
    for (std::uint32_t i = 0; i < count; ++i) scenes.push_back(testing::scene(400 + i));
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::string name = "p" + std::to_string(i);
        // Pictures lie an hour apart, and the variants follow 160,000,000 seconds, about five
        // years, after the originals. No variant is therefore next to its own original by date.
        setModified(save(pictures, "camera/" + name + ".jpg", encoded(scenes[i])), taken + i * 3600);
        setModified(save(pictures, "shared/" + name + "-small.jpg",
                         encoded(scenes[i].scaledToWidth(320, Qt::SmoothTransformation), "JPEG", 40)),
                    variants + i * 3600);
    }
    // Sixty seconds puts the edit between the small copies of p0 and p1, away from both p6 and p7,
    // so date order gives no hint where it belongs.
    setModified(save(pictures, "shared/p6-edit.jpg", encoded(ghosted(scenes[6], scenes[7], 0.5))), variants + 60);
    const FolderPhotoLibrary library(pictures.str(), noTrash);
    const auto pictureOf = [](const std::string& path) {
        const std::string name = path.substr(path.rfind('/') + 1);
        return name.substr(0, name.find_first_of("-."));
    };
    const auto groups = PhotoLibraryFinder{}.find(library, {}, {});
    std::set<std::string> grouped;
    int editGrouped = 0;
    for (const auto& group : groups) {
        std::set<std::string> of;
        for (const auto& photo : group.photos) {
            // The edit is counted apart because it may rightly sit with either p6 or p7; under its
            // own name it would make a group around p7 look mixed.
            if (photo.path.ends_with("/p6-edit.jpg"))
                ++editGrouped;
            else
                of.insert(pictureOf(photo.path));
        }
        EXPECT_EQ(of.size(), 1U) << group.id();
        grouped.insert(of.begin(), of.end());
    }
    // Exactly one: zero would mean the edit was lost, two that it was placed in both groups.
    EXPECT_EQ(editGrouped, 1);
    // The search still finds them: every picture's copies are grouped.
    EXPECT_EQ(grouped.size(), count);
}

TEST(FolderPhotoLibrary, FetchesNewestImagesByCaptureDateThenModificationTime) {
    TempDir pictures;
    const QByteArray jpeg = encoded(testing::scene(7, 80, 60));
    const std::string jpegBytes(jpeg.constData(), static_cast<std::size_t>(jpeg.size()));
    // Taken long ago, copied recently: the capture date counts.
    const auto old = pictures.write(
        "camera/old.JPG",
        testing::withExif(jpegBytes, testing::exifTiff(false, "2001:05:06 07:08:09", "+00:00")));
    // By modification time this file would be the newest of all; it must still come last.
    setModified(old, 2'000'000'000);
    setModified(save(pictures, "b.png", encoded(testing::scene(8, 30, 20), "PNG")), 1'500'000'000);
    setModified(save(pictures, "a.jpg", jpeg), 1'700'000'000);
    // None of these four may be listed: a hidden file, a text file, a drawing and a symbolic link,
    // which would show a.jpg twice.
    save(pictures, ".hidden.jpg", jpeg);
    save(pictures, "notes.txt", "not an image");
    save(pictures, "drawing.svg", "<svg xmlns='http://www.w3.org/2000/svg'/>");
    fs::create_symlink(pictures / "a.jpg", pictures / "link.jpg");

    // The trailing slash must not shift or spoil the relative identifiers expected below.
    const FolderPhotoLibrary library(pictures.str() + "/", noTrash);
    const auto assets = library.fetchNewestImages(10);
    ASSERT_EQ(assets.size(), 3U);
    EXPECT_EQ(assets[0].localIdentifier, "a.jpg");
    EXPECT_EQ(assets[0].pixelWidth, 80);
    EXPECT_EQ(assets[0].pixelHeight, 60);
    EXPECT_EQ(assets[0].fileSize, jpeg.size());
    EXPECT_EQ(assets[1].localIdentifier, "b.png");
    EXPECT_EQ(assets[2].localIdentifier, "camera/old.JPG");
    // 2001-05-06 07:08:09 at offset +00:00. The block's other date is 2001-01-01, so this also
    // shows that the original date wins over the image date.
    EXPECT_EQ(assets[2].creationDate, std::chrono::system_clock::from_time_t(989'132'889));
    EXPECT_EQ(library.fetchNewestImages(1).size(), 1U);
    EXPECT_EQ(library.asset("camera/old.JPG"), assets[2]);
}

TEST(FolderPhotoLibrary, ImagesAreDecodedAtReducedScale) {
    TempDir pictures;
    save(pictures, "wide.jpg", encoded(testing::scene(9, 1200, 600)));
    save(pictures, "tiny.png", encoded(testing::scene(9, 50, 40), "PNG"));
    const FolderPhotoLibrary library(pictures.str(), noTrash);
    const auto wide = *library.asset("wide.jpg");
    const auto fit = library.image(wide, 360, PhotoContentMode::aspectFit);
    ASSERT_TRUE(fit);
    // Fitting scales the longer side to the limit: 1200 by 600 times 0.3 is 360 by 180.
    EXPECT_EQ(fit->width, 360);
    EXPECT_EQ(fit->height, 180);
    const auto fill = PhotoLibraryFinder::previewImage(library, "photos://wide.jpg", 320);
    ASSERT_TRUE(fill);
    // The preview fills a 320 square, so the shorter side reaches the limit: 600 becomes 320 and
    // 1200 becomes 640.
    EXPECT_EQ(fill->width, 640);
    EXPECT_EQ(fill->height, 320);
    const auto tiny = library.image(*library.asset("tiny.png"), 360, PhotoContentMode::aspectFit);
    ASSERT_TRUE(tiny);
    // A picture smaller than the limit keeps its size and is not enlarged.
    EXPECT_EQ(tiny->width, 50);
    save(pictures, "broken.jpg", QByteArray("\xff\xd8 not really"));
    // The file starts with a JPEG marker but holds no picture. The asset is made by hand, so the
    // failure has to come from decoding and not from the lookup.
    EXPECT_FALSE(library.image(PhotoAsset{"broken.jpg", 0, 0, std::nullopt, std::nullopt}, 360,
                               PhotoContentMode::aspectFit));
    EXPECT_FALSE(PhotoLibraryFinder::previewImage(library, "photos://gone.jpg", 320));
}

TEST(FolderPhotoLibrary, IdentifiersNeverLeaveTheFolder) {
    TempDir home;
    const auto pictures = home.dir("Pictures");
    home.write("secret.jpg", "x");
    home.write("Pictures/in/photo.jpg", "x");
    fs::create_symlink(home / "secret.jpg", home / "Pictures/link.jpg");
    fs::create_symlink(home.str(), home / "Pictures/up");
    const FolderPhotoLibrary library(pictures, noTrash);
    // The file holds just "x", so the path alone decides and the content is not examined.
    EXPECT_EQ(library.fileOf("in/photo.jpg"), home / "Pictures/in/photo.jpg");
    // Besides paths that climb out or pass through a link, this covers a folder, the empty
    // identifier and other spellings of a valid path. Refusing those spellings keeps one
    // identifier per file, so comparing identifiers is enough to tell photos apart.
    for (const char* outside :
         {"../secret.jpg", "/etc/passwd", "in/../../secret.jpg", "link.jpg", "up/secret.jpg", "in", "",
          "in//photo.jpg", "./in/photo.jpg", "in/photo.jpg/"}) {
        EXPECT_FALSE(library.fileOf(outside)) << outside;
    }
}

TEST(FolderPhotoLibrary, DeletionMovesEveryPhotoToTheTrashOrNone) {
    TempDir home;
    const auto pictures = home.dir("Pictures");
    home.write("Pictures/a.jpg", "a");
    home.write("Pictures/sub/b.jpg", "b");
    const auto trash = home.dir("Trash");
    std::vector<std::string> moved;
    FolderPhotoLibrary library(pictures, [&](const std::string& path) -> std::expected<void, std::string> {
        if (path.ends_with("b.jpg") && moved.size() > 5) return std::unexpected(std::string("read-only"));
        moved.push_back(path);
        fs::rename(path, fs::path(trash) / fs::path(path).filename());
        return {};
    });
    // The second identifier is invalid, and the first photo must stay too. All identifiers
    // therefore have to be resolved before the first move.
    EXPECT_FALSE(PhotoLibraryFinder::deletePhotos(library, {"photos://a.jpg", "photos://../outside.jpg"}));
    EXPECT_TRUE(moved.empty());
    EXPECT_TRUE(
        PhotoLibraryFinder::deletePhotos(library, {"photos://a.jpg", "/home/u/x.jpg", "photos://sub/b.jpg"}));
    EXPECT_EQ(moved, (std::vector<std::string>{pictures + "/a.jpg", pictures + "/sub/b.jpg"}));
    EXPECT_TRUE(fs::exists(home / "Trash/a.jpg"));
    EXPECT_FALSE(fs::exists(home / "Pictures/sub/b.jpg"));
}

TEST(FolderPhotoLibrary, AFailedMoveNamesThePhotosThatWent) {
    TempDir home;
    const auto pictures = home.dir("Pictures");
    home.write("Pictures/a.jpg", "a");
    home.write("Pictures/b.jpg", "b");
    home.write("Pictures/c.jpg", "c");
    FolderPhotoLibrary library(pictures, [&](const std::string& path) -> std::expected<void, std::string> {
        if (path.ends_with("b.jpg")) return std::unexpected(std::string("read-only"));
        fs::remove(path);
        return {};
    });
    // The failure at b.jpg does not stop the run, since c.jpg still goes. The error lists what was
    // removed by identifier, not by full path, so a caller can drop just those photos from its
    // list.
    const auto deleted = library.deleteAssets({"a.jpg", "b.jpg", "c.jpg"});
    ASSERT_FALSE(deleted);
    EXPECT_EQ(deleted.error().removed, (std::vector<std::string>{"a.jpg", "c.jpg"}));
    EXPECT_NE(deleted.error().message.find("b.jpg: read-only"), std::string::npos);
}

TEST(FolderPhotoLibrary, TheWalkLeavesBundlesAndLibraryPackagesAlone) {
    TempDir pictures;
    const QByteArray jpeg = encoded(testing::scene(5, 40, 30));
    // The folder shots.2024 also has a dot in its name but is an ordinary folder, so a dot alone
    // must not exclude it.
    for (const char* relative :
         {"trip/a.jpg", "Photos Library.photoslibrary/originals/b.jpg", "Old.aplibrary/Masters/c.jpg",
          "Viewer.app/Contents/Resources/d.jpg", "Kit.bundle/e.jpg", "shots.2024/f.jpg"}) {
        save(pictures, relative, jpeg);
    }
    const FolderPhotoLibrary library(pictures.str(), noTrash);
    std::vector<std::string> found;
    for (const PhotoAsset& asset : library.fetchNewestImages(10)) found.push_back(asset.localIdentifier);
    // The files are written in quick succession without set times, so their date order is not
    // fixed.
    std::ranges::sort(found);
    EXPECT_EQ(found, (std::vector<std::string>{"shots.2024/f.jpg", "trip/a.jpg"}));
}

TEST(FolderPhotoLibrary, AuthorisedMeansTheFolderIsReadable) {
    TempDir home;
    // Other users need the right to pass through the temporary folder; otherwise the refusal below
    // would come from it and not from Pictures.
    fs::permissions(home.path(), fs::perms::others_exec, fs::perm_options::add);
    const auto pictures = home.dir("Pictures");
    EXPECT_TRUE(FolderPhotoLibrary(pictures, noTrash).isAuthorized());
    EXPECT_FALSE(FolderPhotoLibrary(home / "missing", noTrash).isAuthorized());
    // Only the owner keeps access. This has to follow the check above and precede the run as
    // another user.
    fs::permissions(pictures, fs::perms::owner_all);
    const auto seen = testing::runAsNobody([&] {
        FolderPhotoLibrary library(pictures, noTrash);
        // Access is requested only if it is not already there, so 0 means that both calls said no.
        return static_cast<std::int64_t>(library.isAuthorized() || library.requestAccess());
    });
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(FolderPhotoLibrary::picturesFolder(home.str()), home / "Pictures");
    // $HOME stands for the folder passed in, not the environment's, and Bilder is never created,
    // so the setting counts even when its folder does not exist.
    home.write(".config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    EXPECT_EQ(FolderPhotoLibrary::picturesFolder(home.str()), home / "Bilder");
}

} // namespace
} // namespace sorvane
