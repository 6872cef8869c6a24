#include <memory>
#include <string>

#include <QBuffer>
#include <QImage>
#include <QQuickTextureFactory>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "app/diskclean/ThumbnailProvider.hpp"
#include "platform/qt/FolderPhotoLibrary.hpp"
#include "tests/app/kit/GuiApplication.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

using testing::TempDir;

std::string encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
}

// A camera's Exif block holding only the orientation, inserted after the JPEG's start marker.
std::string withOrientation(const std::string& jpeg, std::uint16_t orientation) {
    // The explicit lengths keep the embedded zero bytes, where a plain literal would stop at the
    // first. Numbers inside this block are little-endian, as "II" declares, and the 8 is the
    // offset of the directory that follows.
    std::string tiff("II*\0\x08\0\0\0", 8);
    tiff += std::string("\x01\0", 2);                   // one entry
    tiff += std::string("\x12\x01\x03\0\x01\0\0\0", 8); // orientation, SHORT, count 1
    // The value fills a four-byte field, low byte first, so only orientations below 256 fit.
    tiff += std::string(1, static_cast<char>(orientation)) + std::string(3, '\0');
    tiff += std::string(4, '\0'); // no next directory
    const std::string payload = std::string("Exif\0\0", 6) + tiff;
    // The segment length counts its own two bytes and is big-endian, unlike the block inside: 32
    // bytes of payload give 34, stored as 00 22.
    const std::size_t length = payload.size() + 2;
    std::string segment = "\xff\xe1";
    segment.push_back(static_cast<char>(length >> 8));
    segment.push_back(static_cast<char>(length & 0xff));
    return jpeg.substr(0, 2) + segment + payload + jpeg.substr(2);
}

// Left half red, right half blue.
QImage halves(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width / 2; ++x) image.setPixel(x, y, qRgb(255, 0, 0));
    return image;
}

class ThumbnailProviderTest : public ::testing::Test {
protected:
    // The provider hands its images over as textures, which takes a graphical application.
    ThumbnailProviderTest() {
        // Set before the application is requested, so that Qt Quick finds it when it chooses a
        // renderer.
        qputenv("QT_QUICK_BACKEND", "software");
        testing::guiApplication();
    }

    QString file(const std::string& relative, const std::string& bytes) const {
        return QString::fromStdString(pictures.write(relative, bytes));
    }

    TempDir pictures;
    // Declared after pictures because its initialiser reads that folder's path.
    std::shared_ptr<FolderPhotoLibrary> library = std::make_shared<FolderPhotoLibrary>(
        pictures.str(), [](const std::string&) -> std::expected<void, std::string> { return {}; });
};

TEST_F(ThumbnailProviderTest, PreviewsAreSmallUprightAndMissingWhenThereIsNoPicture) {
    // File previews fit in 320 by 320 and are never enlarged: 300x900 gives 300 * 320 / 900 = 106
    // after truncation. The portrait is measured after turning, so 600x400 becomes 400x600 and
    // then 213x320. The library row reads the wide.png written by the first row.
    const struct {
        const char* name;
        QString path;
        QSize size;
    } cases[] = {
        {"wide file", file("wide.png", encoded(halves(1200, 600), "PNG")), {320, 160}},
        {"tall file", file("tall.jpg", encoded(halves(300, 900), "JPEG")), {106, 320}},
        {"small file", file("small.png", encoded(halves(50, 40), "PNG")), {50, 40}},
        // Stored landscape, turned a quarter clockwise by its Exif orientation 6.
        {"portrait", file("portrait.jpg", withOrientation(encoded(halves(600, 400), "JPEG"), 6)), {213, 320}},
        {"library photo", QStringLiteral("photos://wide.png"), {640, 320}},
        {"not an image", file("notes.txt", "just words"), {}},
        {"gone", QString::fromStdString(pictures / "gone.jpg"), {}},
        {"gone from the library", QStringLiteral("photos://gone.jpg"), {}},
        {"outside the library", QStringLiteral("photos://../wide.png"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = ThumbnailProvider::load(c.path, library.get());
        // A null QImage reports 0x0 while QSize() is -1x-1, so null is mapped to the value the
        // empty rows hold.
        EXPECT_EQ(image.isNull() ? QSize() : image.size(), c.size);
    }
    // Upright: the red left half of the stored picture is now on top.
    const QImage portrait =
        ThumbnailProvider::load(QString::fromStdString(pictures / "portrait.jpg"), library.get());
    // Samples 20 rows from either end, far from the colour boundary in the middle; the threshold
    // leaves room for JPEG loss.
    EXPECT_GT(qRed(portrait.pixel(portrait.width() / 2, 20)), 200);
    EXPECT_GT(qBlue(portrait.pixel(portrait.width() / 2, portrait.height() - 20)), 200);
}

TEST_F(ThumbnailProviderTest, ServesPreviewsAsynchronouslyByTheirSource) {
    const QString path = file("photo ü #1%.png", encoded(halves(800, 400), "PNG"));
    const QString source = ThumbnailProvider::sourceOf(path);
    ASSERT_TRUE(source.startsWith(QStringLiteral("image://thumbnail/")));
    ThumbnailProvider provider(library);
    for (const auto& [id, size] :
         {std::pair{source.mid(18), QSize(320, 160)}, std::pair{QString("00"), QSize()}}) {
        std::unique_ptr<QQuickImageResponse> response(provider.requestImageResponse(id, {}));
        // The spy is attached after the request, so the response must not emit finished before the
        // event loop runs inside wait().
        QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
        ASSERT_TRUE(finished.wait(5000));
        std::unique_ptr<QQuickTextureFactory> factory(response->textureFactory());
        EXPECT_EQ(factory ? factory->image().size() : QSize(), size);
        // No preview is no error: the view would log one for every photo removed while it loads.
        EXPECT_TRUE(response->errorString().isEmpty());
    }
}

} // namespace
} // namespace sorvane
