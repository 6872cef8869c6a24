#pragma once

#include <memory>

#include <QImage>
#include <QQuickAsyncImageProvider>
#include <QString>
#include <QThreadPool>

#include "scanning/PhotoLibrary.hpp"

namespace sorvane {

// The previews of the duplicates page, served as "image://thumbnail/<hex of the path's UTF-8>": a photo of
// the library ("photos://…") at 320 by 320 covered, or an image file at most 320 pixels on its longer
// side, upright as its Exif orientation says. Decoding runs on a small pool of its own so that a strip of
// large photos neither starves the other workers nor holds up the window; a preview that cannot be made
// fails, and the view keeps its placeholder.
class ThumbnailProvider final : public QQuickAsyncImageProvider {
public:
    static constexpr int side = 320;
    static constexpr int threads = 3;

    explicit ThumbnailProvider(std::shared_ptr<const PhotoLibrary> library);
    ~ThumbnailProvider() override;
    Q_DISABLE_COPY_MOVE(ThumbnailProvider)

    // The image source of the preview of `path`.
    [[nodiscard]] static QString sourceOf(const QString& path);
    // The preview of `path`; a null image when there is none. Blocking, safe on any thread.
    [[nodiscard]] static QImage load(const QString& path, const PhotoLibrary* library);

    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;

private:
    std::shared_ptr<const PhotoLibrary> library_;
    QThreadPool pool_;
};

} // namespace sorvane
