#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "scanning/PhotoLibrary.hpp"

namespace sorvane {

// The photo library as a folder of image files (the user's Pictures folder), read recursively. A photo's
// identifier is its path relative to the folder; its date is the Exif capture date, else the file's
// modification time. The right to read is the folder's readability, and deleting moves files to the Trash.
class FolderPhotoLibrary final : public PhotoLibrary {
public:
    // Moves one file to the Trash; the error text says why it could not.
    using MoveToTrash = std::function<std::expected<void, std::string>(const std::string& path)>;

    FolderPhotoLibrary(std::string folder, MoveToTrash moveToTrash);

    // A bundle or a library package (an application, a plug-in, a photo or music library): the walk
    // does not enter it, as its pictures belong to the program that keeps it.
    [[nodiscard]] static bool isPackageFolder(std::string_view name);

    // The desktop's pictures folder of the user ("$HOME/Pictures" unless the desktop names another).
    [[nodiscard]] static std::string picturesFolder(const std::string& home);

    [[nodiscard]] const std::string& folder() const { return folder_; }

    [[nodiscard]] bool isAuthorized() const override;
    bool requestAccess() override { return isAuthorized(); }
    [[nodiscard]] std::vector<PhotoAsset> fetchNewestImages(std::int64_t limit) const override;
    [[nodiscard]] std::optional<PhotoAsset> asset(const std::string& localIdentifier) const override;
    [[nodiscard]] std::optional<PhotoBitmap> image(const PhotoAsset& asset, int side,
                                                   PhotoContentMode mode) const override;
    std::expected<void, PhotoLibraryError>
    deleteAssets(const std::vector<std::string>& localIdentifiers) override;

    // The file an identifier names, only when it is a regular file inside the folder reached without
    // leaving it ("..", absolute paths and links out of the folder name nothing).
    [[nodiscard]] std::optional<std::string> fileOf(const std::string& localIdentifier) const;

private:
    std::string folder_;
    MoveToTrash moveToTrash_;
};

} // namespace sorvane
