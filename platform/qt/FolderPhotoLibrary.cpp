/*
 * Lists, measures, decodes and trashes the image files under one folder. Listing walks the tree on
 * several threads, each filling its own list, then merges and sorts them and opens only the photos
 * it keeps to learn their pixel size. The relative paths it hands out as identifiers come back
 * through fileOf, which checks them against the disk again before a photo is described, decoded or
 * moved. No list of photos is kept between calls, so each call sees the folder as it is then.
 */
#include "platform/qt/FolderPhotoLibrary.hpp"

#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QSet>
#include <QString>
#include <algorithm>
#include <climits>
#include <iterator>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ExifDate.hpp"
#include "platform/qt/UnseenImageReader.hpp"
#include "scanning/DuplicateFinder.hpp"
#include "scanning/DirectoryWalk.hpp"
#include "core/UserDirs.hpp"

namespace sorvane {

namespace {

using Date = std::chrono::system_clock::time_point;

// The sum is in nanoseconds and is cast to the clock's own tick, which may be coarser: 10 s and
// 500000000 ns become 10.5 s after the epoch.
Date dateOf(std::int64_t seconds, std::int64_t nanoseconds) {
    return Date{std::chrono::duration_cast<Date::duration>(std::chrono::seconds{seconds} +
                                                           std::chrono::nanoseconds{nanoseconds})};
}

// Extensions of the still-image formats this machine's image plugins can decode.
const QSet<QByteArray>& readableExtensions() {
    // Built once, on first use. The walk's threads may get here together, and the language makes
    // the others wait until the set is complete.
    static const QSet<QByteArray> extensions = [] {
        QSet<QByteArray> set;
        for (const QByteArray& format : QImageReader::supportedImageFormats()) set.insert(format.toLower());
        // Vector drawings and icons are not photos.
        for (const char* excluded : {"svg", "svgz", "ico", "cur", "xbm", "xpm", "pbm", "pgm", "ppm", "gif"}) {
            set.remove(excluded);
        }
        // A .jpe file is JPEG as well, so it counts only where JPEG can be decoded.
        if (set.contains("jpeg")) set.insert("jpe");
        return set;
    }();
    return extensions;
}

// With a null buffer realpath allocates the result with malloc, hence the free deleter. A path
// that does not exist gives none.
std::optional<std::string> canonical(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (!resolved) return std::nullopt;
    return std::string(resolved.get());
}

} // namespace

// Trailing slashes are cut because fetchNewestImages counts characters of folder_ to make
// identifiers: "/home/a/Pictures//" is stored as "/home/a/Pictures".
FolderPhotoLibrary::FolderPhotoLibrary(std::string folder, MoveToTrash moveToTrash)
    : folder_(std::move(folder)), moveToTrash_(std::move(moveToTrash)) {
    while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
}

bool FolderPhotoLibrary::isPackageFolder(std::string_view name) {
    // The suffix test covers a whole family of names, such as "photoslibrary" and "musiclibrary",
    // beside the fixed list. A folder without an extension is entered like a plain one.
    const std::string extension = lowercasedExtension(name);
    if (extension.empty()) return false;
    return extension.ends_with("library") ||
           std::ranges::find(DuplicateFinder::skippedFolderExtensions, extension) !=
               DuplicateFinder::skippedFolderExtensions.end();
}

std::string FolderPhotoLibrary::picturesFolder(const std::string& home) {
    return UserDirs::read(home).pictures;
}

// A folder needs both rights: read to list its names and execute to reach the files behind them.
// stat follows links, so the folder itself may be a link to a directory.
bool FolderPhotoLibrary::isAuthorized() const {
    struct stat status {};
    return ::stat(folder_.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           ::access(folder_.c_str(), R_OK | X_OK) == 0;
}

std::vector<PhotoAsset> FolderPhotoLibrary::fetchNewestImages(std::int64_t limit) const {
    if (limit <= 0 || !isAuthorized()) return {};
    struct Found {
        std::string identifier;
        Date date;
        std::int64_t size = 0;
    };
    // Length of the folder and its slash. For "/home/a/Pictures" it is 17, so
    // "/home/a/Pictures/2024/x.jpg" gets the identifier "2024/x.jpg".
    const std::size_t prefix = folder_.size() + 1;
    WalkOptions options;
    options.skipHidden = true;
    // One list for each worker, indexed by the number the walk passes in, so the threads need no
    // lock.
    std::vector<std::vector<Found>> byWorker(walkWorkers(options));
    // Exif dates are read on the walk's threads: a photo folder is mostly headers to read.
    walkDirectories({folder_}, options, [&](const WalkEntry& entry, unsigned worker) {
        // Links are left out, which agrees with fileOf: it would refuse an identifier that names a
        // link.
        if (entry.isSymlink()) return WalkAction::skipDescendants;
        if (entry.isDirectory())
            return isPackageFolder(entry.name) ? WalkAction::skipDescendants : WalkAction::descend;
        if (!entry.isRegularFile()) return WalkAction::skipDescendants;
        const std::string extension = lowercasedExtension(entry.name);
        if (!readableExtensions().contains(QByteArray::fromStdString(extension)))
            return WalkAction::skipDescendants;
        std::string path = entry.path();
        const Date date = ExifDate::ofFile(path).value_or(dateOf(entry.status.stx_mtime.tv_sec, entry.status.stx_mtime.tv_nsec));
        byWorker[worker].push_back({path.substr(prefix), date, static_cast<std::int64_t>(entry.status.stx_size)});
        return WalkAction::skipDescendants;
    });
    std::vector<Found> found;
    for (auto& photos : byWorker) std::ranges::move(photos, std::back_inserter(found));
    // Newest first. Equal dates fall back to the identifier, as the merged order depends on which
    // thread found what and the cut below could otherwise keep different photos from one run to
    // the next.
    std::ranges::stable_sort(found, [](const Found& a, const Found& b) {
        if (a.date != b.date) return a.date > b.date;
        return a.identifier < b.identifier;
    });
    if (found.size() > static_cast<std::size_t>(limit)) found.resize(static_cast<std::size_t>(limit));

    std::vector<PhotoAsset> assets;
    assets.reserve(found.size());
    for (auto& photo : found) {
        // Only the header is read for the size.
        const QSize size = UnseenImageReader(folder_ + "/" + photo.identifier)->size();
        // An unreadable header gives an invalid size of -1 by -1, which is stored as 0 by 0; the
        // photo stays in the list.
        assets.push_back({std::move(photo.identifier), std::max(0, size.width()), std::max(0, size.height()),
                          photo.date, photo.size});
    }
    return assets;
}

// Checks the text of the identifier first and the disk second, and returns the path unresolved.
// The other methods that take an identifier rely on it.
std::optional<std::string> FolderPhotoLibrary::fileOf(const std::string& localIdentifier) const {
    // A NUL would end the path early at c_str(), so the file checked would not be the one the
    // whole string names.
    if (localIdentifier.empty() || localIdentifier.front() == '/' ||
        localIdentifier.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    std::string_view rest(localIdentifier);
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        const std::string_view component = rest.substr(0, slash);
        // "a//b.jpg" fails on the empty component and "a/../b.jpg" on the dots, before the disk is
        // touched.
        if (component.empty() || component == "." || component == "..") return std::nullopt;
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        // After a trailing slash, as in "a/", nothing is left and the loop would end without
        // seeing the empty last component.
        if (slash != std::string_view::npos && rest.empty()) return std::nullopt;
    }
    const std::string path = folder_ + "/" + localIdentifier;
    struct stat status {};
    // lstat does not follow the last component, so a link is refused even when it points to a
    // regular file.
    if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    // Resolving both sides catches links among the folders in between and still allows folder_ to
    // be a link itself. The added slash keeps "/home/a/Pictures2/x.jpg" from passing as inside
    // "/home/a/Pictures".
    const auto root = canonical(folder_);
    const auto resolved = canonical(path);
    if (!root || !resolved || !resolved->starts_with(*root + (*root == "/" ? "" : "/"))) return std::nullopt;
    return path;
}

std::optional<PhotoAsset> FolderPhotoLibrary::asset(const std::string& localIdentifier) const {
    const auto path = fileOf(localIdentifier);
    if (!path) return std::nullopt;
    struct stat status {};
    if (::lstat(path->c_str(), &status) != 0) return std::nullopt;
    const QSize size = UnseenImageReader(*path)->size();
    return PhotoAsset{localIdentifier, std::max(0, size.width()), std::max(0, size.height()),
                      ExifDate::ofFile(*path).value_or(dateOf(status.st_mtim.tv_sec, status.st_mtim.tv_nsec)),
                      static_cast<std::int64_t>(status.st_size)};
}

std::optional<PhotoBitmap> FolderPhotoLibrary::image(const PhotoAsset& asset, int side,
                                                     PhotoContentMode mode) const {
    const auto path = fileOf(asset.localIdentifier);
    if (!path || side <= 0) return std::nullopt;
    UnseenImageReader unseen(*path);
    QImageReader& reader = *unseen;
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) return std::nullopt;
    // size() describes the stored pixels. A photo stored as 4000 by 3000 with a quarter turn is
    // shown as 3000 by 4000, and the comparisons with side need the shown form.
    if (reader.transformation().testFlag(QImageIOHandler::TransformationRotate90)) size.transpose();
    const QSize target(side, side);
    // Pictures are only ever scaled down. Outside aspectFit one side within the limit is enough to
    // leave the picture at full size, since covering the square would enlarge it.
    const bool fits = mode == PhotoContentMode::aspectFit ? size.width() <= side && size.height() <= side
                                                          : size.width() <= side || size.height() <= side;
    if (!fits) {
        QSize scaled =
            size.scaled(target, mode == PhotoContentMode::aspectFit ? Qt::KeepAspectRatio
                                                                    : Qt::KeepAspectRatioByExpanding);
        // The reader scales before it applies the stored orientation.
        if (reader.transformation().testFlag(QImageIOHandler::TransformationRotate90)) scaled.transpose();
        // With side 400, a shown 3000 by 4000 becomes 300 by 400 under aspectFit and goes to the
        // reader as 400 by 300 if turned. A strip of 5000 by 2 would come out 0 high, hence the
        // minimum of 1.
        reader.setScaledSize(scaled.expandedTo(QSize(1, 1)));
    }
    const QImage decoded = reader.read();
    if (decoded.isNull()) return std::nullopt;
    const QImage rgb = decoded.convertToFormat(QImage::Format_RGB888);
    PhotoBitmap bitmap{rgb.width(), rgb.height(), {}};
    bitmap.rgb.reserve(static_cast<std::size_t>(rgb.width()) * rgb.height() * 3);
    // QImage pads its lines to a multiple of 4 bytes, so rows are copied one by one without the
    // padding: at width 5, 15 of 16 bytes.
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* line = rgb.constScanLine(y);
        bitmap.rgb.insert(bitmap.rgb.end(), line, line + static_cast<std::ptrdiff_t>(rgb.width()) * 3);
    }
    return bitmap;
}

std::expected<void, PhotoLibraryError>
FolderPhotoLibrary::deleteAssets(const std::vector<std::string>& localIdentifiers) {
    // Every identifier is resolved before the first move, so one bad identifier ends the call with
    // nothing moved.
    std::vector<std::string> paths;
    for (const auto& identifier : localIdentifiers) {
        const auto path = fileOf(identifier);
        if (!path) return std::unexpected(PhotoLibraryError{"not a photo of the library: " + identifier, {}});
        paths.push_back(*path);
    }
    std::vector<std::string> failures;
    std::vector<std::string> removed;
    // A failed move does not stop the rest. paths and localIdentifiers share their index, which
    // lets the error name the photos that did go.
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (auto moved = moveToTrash_ ? moveToTrash_(paths[i]) : std::unexpected(std::string("no Trash")); moved)
            removed.push_back(localIdentifiers[i]);
        else
            failures.push_back(paths[i] + ": " + moved.error());
    }
    if (failures.empty()) return {};
    std::string message = std::to_string(failures.size()) + " of " + std::to_string(paths.size()) +
                          " photos could not be moved to the Trash";
    for (const auto& failure : failures) message += "\n" + failure;
    return std::unexpected(PhotoLibraryError{std::move(message), std::move(removed)});
}

} // namespace sorvane
