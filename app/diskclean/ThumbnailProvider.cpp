/*
 * Serves image ids by decoding pictures away from the thread that draws. A request turns the hex
 * id back into a path and starts a job on the provider's pool; the job loads a library photo or an
 * image file and hands the result to the response through a queued signal. The response keeps the
 * image and makes the texture from it. Destroying the provider drains the pool, so no job outlives
 * it.
 */
#include "app/diskclean/ThumbnailProvider.hpp"

#include <QImageReader>
#include <QRunnable>

#include "platform/qt/UnseenImageReader.hpp"
#include "scanning/PhotoLibraryFinder.hpp"
#include "scanning/SimilarPhoto.hpp"

namespace sorvane {

namespace {

// Copies row by row because QImage pads each scan line to a multiple of four bytes, while the
// bitmap's rows are packed: a width of 5 gives 15 bytes here and 16 in the image.
QImage fromBitmap(const PhotoBitmap& bitmap) {
    QImage image(bitmap.width, bitmap.height, QImage::Format_RGB888);
    const auto lineBytes = static_cast<std::size_t>(bitmap.width) * 3;
    for (int y = 0; y < bitmap.height; ++y)
        std::copy_n(bitmap.rgb.data() + static_cast<std::size_t>(y) * lineBytes, lineBytes,
                    image.scanLine(y));
    return image;
}

QImage loadFile(const QString& path) {
    UnseenImageReader unseen(QFile::encodeName(path).toStdString());
    QImageReader& reader = *unseen;
    reader.setAutoTransform(true);
    QSize size = reader.size();
    // The Rotate90 bit is set in every quarter turn, 270 degrees and the mirrored ones included,
    // which are the cases where width and height swap.
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    if (size.isValid() && !size.isEmpty()) {
        if (turned) size.transpose();
        if (size.width() > ThumbnailProvider::side || size.height() > ThumbnailProvider::side) {
            // A turned photo stored as 4000 by 3000 counts as 3000 by 4000, scales to 240 by 320,
            // and is handed to the reader as 320 by 240.
            QSize scaled = size.scaled(ThumbnailProvider::side, ThumbnailProvider::side, Qt::KeepAspectRatio);
            // The reader scales before it turns the picture upright.
            if (turned) scaled.transpose();
            // A very long, thin picture rounds to nothing on its short side: 10000 by 10 becomes
            // 320 by 0, so each side is kept at 1 or more.
            reader.setScaledSize(scaled.expandedTo(QSize(1, 1)));
        }
    }
    QImage image = reader.read();
    // A format that cannot scale while decoding is scaled afterwards.
    if (!image.isNull() &&
        (image.width() > ThumbnailProvider::side || image.height() > ThumbnailProvider::side))
        image = image.scaled(ThumbnailProvider::side, ThumbnailProvider::side, Qt::KeepAspectRatio,
                             Qt::SmoothTransformation);
    return image;
}

// Handed the preview by its job through a queued connection, which goes with the response when the view
// drops it before the job ends.
class ThumbnailResponse final : public QQuickImageResponse {
    Q_OBJECT

public:
    void deliver(const QImage& image) {
        // Stored before the signal, since finishing makes the view ask for the texture.
        image_ = image;
        emit finished();
    }

    [[nodiscard]] QQuickTextureFactory* textureFactory() const override {
        return QQuickTextureFactory::textureFactoryForImage(image_);
    }
    // A photo without a preview (one removed while its preview was loading, or one that does not decode)
    // is not an error: the frame keeps its placeholder.
    [[nodiscard]] QString errorString() const override { return {}; }

private:
    QImage image_;
};

class ThumbnailJob final : public QObject, public QRunnable {
    Q_OBJECT

public:
    ThumbnailJob(QString path, std::shared_ptr<const PhotoLibrary> library)
        : path_(std::move(path)), library_(std::move(library)) {}

    void run() override { emit done(ThumbnailProvider::load(path_, library_.get())); }

signals:
    void done(const QImage& image);

private:
    QString path_;
    std::shared_ptr<const PhotoLibrary> library_;
};

} // namespace

ThumbnailProvider::ThumbnailProvider(std::shared_ptr<const PhotoLibrary> library)
    : library_(std::move(library)) {
    pool_.setMaxThreadCount(threads);
}

ThumbnailProvider::~ThumbnailProvider() {
    // Drops the jobs still waiting, so only the running ones are waited for.
    pool_.clear();
    pool_.waitForDone();
}

QString ThumbnailProvider::sourceOf(const QString& path) {
    // Hex keeps slashes, percent signs and other special characters out of the URL: "/a" becomes
    // "2f61".
    return QStringLiteral("image://thumbnail/") + QString::fromLatin1(path.toUtf8().toHex());
}

QImage ThumbnailProvider::load(const QString& path, const PhotoLibrary* library) {
    if (isPhotoLibraryPath(path.toStdString())) {
        if (library == nullptr) return {};
        const auto bitmap = PhotoLibraryFinder::previewImage(*library, path.toStdString(), side);
        return bitmap ? fromBitmap(*bitmap) : QImage();
    }
    return loadFile(path);
}

QQuickImageResponse* ThumbnailProvider::requestImageResponse(const QString& id, const QSize&) {
    auto* response = new ThumbnailResponse;
    auto* job = new ThumbnailJob(QString::fromUtf8(QByteArray::fromHex(id.toLatin1())), library_);
    // Connected before the job starts, or a quick one could finish unheard. Queued, so the
    // response is touched on its own thread and not on the pool's.
    QObject::connect(job, &ThumbnailJob::done, response, &ThumbnailResponse::deliver, Qt::QueuedConnection);
    pool_.start(job);
    return response;
}

} // namespace sorvane

#include "ThumbnailProvider.moc"
