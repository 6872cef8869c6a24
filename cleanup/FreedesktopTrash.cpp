#include "cleanup/FreedesktopTrash.hpp"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

#include "core/FileStat.hpp"
#include "core/FolderWalk.hpp"
#include "core/UniqueFd.hpp"

namespace sorvane {

namespace {

constexpr std::size_t kNameMax = 255;
constexpr std::string_view kInfoSuffix = ".trashinfo";
// Beyond this many taken names something is wrong with the trash; the item stays where it is.
constexpr int kMaxAttempts = 10'000;
// The trash folders are the user's alone.
constexpr mode_t kFolderMode = 0700;

TrashError failure(int errorNumber, const std::string& what) {
    return TrashError::system(errorNumber, what + ": " + std::generic_category().message(errorNumber));
}

bool isSameItem(const FileStat& now, const FileStat& checked) {
    return now.device == checked.device && now.inode == checked.inode && now.kind == checked.kind;
}

bool sameMount(const FileStat& a, const FileStat& b) {
    if (a.device != b.device) return false;
    return a.mountId == 0 || b.mountId == 0 || a.mountId == b.mountId;
}

std::string parentOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

std::string joined(const std::string& folder, std::string_view name) {
    return folder == "/" ? "/" + std::string(name) : folder + "/" + std::string(name);
}

// The status of the path, or of the nearest folder above it that exists: where a folder made there would
// live.
std::expected<FileStat, int> statOfNearest(std::string path) {
    while (true) {
        const auto status = statAt(AT_FDCWD, path, true);
        if (status || status.error() != ENOENT || path == "/") return status;
        path = parentOf(path);
    }
}

// Opens a folder by name inside `parentFd`, making it first when it is missing; never through a link.
std::expected<UniqueFd, int> ensureFolder(int parentFd, const std::string& name) {
    if (::mkdirat(parentFd, name.c_str(), kFolderMode) != 0 && errno != EEXIST) return std::unexpected(errno);
    UniqueFd folder(::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid()) return std::unexpected(errno);
    return folder;
}

// Opens an absolute folder path, making missing folders on the way (the data home may not exist yet).
std::expected<UniqueFd, int> ensurePath(const std::string& path) {
    UniqueFd current(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!current.valid()) return std::unexpected(errno);
    std::size_t start = 1;
    while (start < path.size()) {
        auto end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string name = path.substr(start, end - start);
        start = end + 1;
        if (name.empty()) continue;
        if (::mkdirat(current.get(), name.c_str(), kFolderMode) != 0 && errno != EEXIST)
            return std::unexpected(errno);
        // Links above the trash are the user's own layout (a home on another disk) and are followed.
        UniqueFd next(::openat(current.get(), name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!next.valid()) return std::unexpected(errno);
        current = std::move(next);
    }
    return current;
}

// A trash folder with its "files" and "info" folders open.
struct TrashFolder {
    UniqueFd files;
    UniqueFd info;
    std::string filesPath;
    // "Path=" of the home trash is absolute; a mount's own trash holds paths relative to the mount's top
    // folder, so they stay right wherever the drive is mounted next.
    std::string topFolder;
};

std::expected<TrashFolder, TrashError> openTrashFolder(UniqueFd trash, std::string topFolder,
                                                       const FileStat& itemStatus, const std::string& shown) {
    const auto trashStatus = statDescriptor(trash.get());
    if (!trashStatus) return std::unexpected(failure(trashStatus.error(), "cannot read " + shown));
    if (!sameMount(*trashStatus, itemStatus))
        return std::unexpected(failure(EXDEV, shown + " lies on another file system"));
    auto files = ensureFolder(trash.get(), "files");
    if (!files) return std::unexpected(failure(files.error(), "cannot open " + shown + "/files"));
    auto info = ensureFolder(trash.get(), "info");
    if (!info) return std::unexpected(failure(info.error(), "cannot open " + shown + "/info"));
    return TrashFolder{std::move(*files), std::move(*info), shown + "/files", std::move(topFolder)};
}

// A trash folder in a mount's top folder is only trusted when nobody else could have placed it there.
bool isOwnFolder(const UniqueFd& folder, uid_t uid) {
    struct stat status {};
    return ::fstat(folder.get(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == uid &&
           (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::expected<TrashFolder, TrashError> mountTrash(const std::string& parent, const FileStat& parentStatus,
                                                  const FileStat& itemStatus, uid_t uid) {
    std::string top = parent;
    while (top != "/") {
        const auto above = statAt(AT_FDCWD, parentOf(top), true);
        if (!above || !sameMount(*above, parentStatus)) break;
        top = parentOf(top);
    }
    UniqueFd topFd(::open(top.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!topFd.valid()) return std::unexpected(failure(errno, "cannot open " + top));
    const std::string uidText = std::to_string(uid);

    // An administrator's shared ".Trash" counts only as a real sticky folder; a link or a folder anyone
    // may rename entries in would let another user read or swap what is trashed.
    struct stat shared {};
    if (::fstatat(topFd.get(), ".Trash", &shared, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(shared.st_mode) &&
        (shared.st_mode & S_ISVTX) != 0) {
        UniqueFd sharedFd(::openat(topFd.get(), ".Trash", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (sharedFd.valid()) {
            if (auto own = ensureFolder(sharedFd.get(), uidText); own && isOwnFolder(*own, uid)) {
                return openTrashFolder(std::move(*own), top, itemStatus, joined(top, ".Trash/" + uidText));
            }
        }
    }
    const std::string ownName = ".Trash-" + uidText;
    auto own = ensureFolder(topFd.get(), ownName);
    if (!own) return std::unexpected(failure(own.error(), "cannot make " + joined(top, ownName)));
    if (!isOwnFolder(*own, uid))
        return std::unexpected(failure(EPERM, joined(top, ownName) + " belongs to someone else"));
    return openTrashFolder(std::move(*own), top, itemStatus, joined(top, ownName));
}

std::string deletionDate() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return std::string(text, length);
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Cuts at most `limit` bytes, backing off so a UTF-8 character is not split.
std::string_view cut(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t end = limit;
    while (end > 1 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

} // namespace

FreedesktopTrash::FreedesktopTrash() : FreedesktopTrash(currentDataHome(), ::geteuid()) {}

FreedesktopTrash::FreedesktopTrash(std::string dataHome, uid_t uid)
    : dataHome_(std::move(dataHome)), uid_(uid) {}

std::string FreedesktopTrash::currentDataHome() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/') return data;
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return joined(home, ".local/share");
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        return joined(found->pw_dir, ".local/share");
    }
    return {};
}

std::string FreedesktopTrash::encodePath(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(path.size());
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                           byte == '~' || byte == '/';
        if (plain) {
            encoded.push_back(c);
        } else {
            encoded.push_back('%');
            encoded.push_back(kHex[byte >> 4]);
            encoded.push_back(kHex[byte & 0xF]);
        }
    }
    return encoded;
}

std::optional<std::string> FreedesktopTrash::decodePath(std::string_view encoded) {
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string decoded;
    decoded.reserve(encoded.size());
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] != '%') {
            decoded.push_back(encoded[i]);
            continue;
        }
        if (i + 2 >= encoded.size()) return std::nullopt;
        const int high = digit(encoded[i + 1]);
        const int low = digit(encoded[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        decoded.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return decoded;
}

std::string FreedesktopTrash::candidateName(std::string_view name, int attempt) {
    const std::string number = attempt <= 1 ? std::string() : "." + std::to_string(attempt);
    // The number goes before the extension, so the trashed copy still shows its kind. A leading dot
    // starts a hidden name, not an extension.
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || name.size() - dot > 32) dot = name.size();
    const std::string_view stem = name.substr(0, dot);
    const std::string_view extension = name.substr(dot);
    const std::size_t room = kNameMax - kInfoSuffix.size() - number.size() - extension.size();
    return std::string(cut(stem, room)) + number + std::string(extension);
}

std::expected<void, TrashError> FreedesktopTrash::trash(const ValidatedPath& item,
                                                        const Recheck& recheck) const {
    const std::string path = item.path.description();
    const auto parentPath = item.path.parent();
    const auto lastName = item.path.lastComponent();
    if (!parentPath || !lastName || !isSingleName(*lastName))
        return std::unexpected(failure(EINVAL, "cannot trash \"" + path + "\""));
    const std::string& name = *lastName;
    const std::string parentText = parentPath->description();
    if (dataHome_.empty() || !dataHome_.starts_with('/'))
        return std::unexpected(failure(ENOENT, "no data folder for the home trash"));
    const auto changedSinceCheck = [&](int errorNumber) {
        return std::unexpected(TrashError::changed(errorNumber, path + " changed since it was checked"));
    };

    // Every later step starts from this descriptor: the folder is never looked up by its name again, so a
    // folder swapped for a link after the check cannot lead the move elsewhere.
    auto parentFd = openFolderWithoutLinks(*parentPath);
    if (!parentFd) {
        if (meansChanged(parentFd.error())) return changedSinceCheck(parentFd.error());
        return std::unexpected(failure(parentFd.error(), "cannot open " + parentText));
    }
    const auto parentStatus = statDescriptor(parentFd->get());
    if (!parentStatus) return std::unexpected(failure(parentStatus.error(), "cannot read " + parentText));
    const auto itemStatus = statAt(parentFd->get(), name, false);
    if (!itemStatus) {
        if (meansChanged(itemStatus.error())) return changedSinceCheck(itemStatus.error());
        return std::unexpected(failure(itemStatus.error(), "cannot read " + path));
    }
    if (!isSameItem(*itemStatus, item.stat)) return changedSinceCheck(0);
    // A mount point cannot move into any trash.
    if (!sameMount(*itemStatus, *parentStatus))
        return std::unexpected(failure(EBUSY, path + " is a mount point"));

    const std::string homeTrash = joined(dataHome_, "Trash");
    const auto homeStatus = statOfNearest(homeTrash);
    std::expected<TrashFolder, TrashError> folder = std::unexpected(TrashError{});
    if (homeStatus && sameMount(*homeStatus, *itemStatus)) {
        auto data = ensurePath(dataHome_);
        if (!data) return std::unexpected(failure(data.error(), "cannot make " + dataHome_));
        // Followed if it is a link: the user may keep the home trash elsewhere.
        if (::mkdirat(data->get(), "Trash", kFolderMode) != 0 && errno != EEXIST)
            return std::unexpected(failure(errno, "cannot make " + homeTrash));
        UniqueFd trashFd(::openat(data->get(), "Trash", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!trashFd.valid()) return std::unexpected(failure(errno, "cannot open " + homeTrash));
        folder = openTrashFolder(std::move(trashFd), std::string(), *itemStatus, homeTrash);
    } else {
        folder = mountTrash(parentText, *parentStatus, *itemStatus, uid_);
    }
    if (!folder) return std::unexpected(folder.error());

    // No link leads to the checked path, so it is where the item really was.
    std::string recorded = path;
    if (!folder->topFolder.empty()) {
        recorded =
            folder->topFolder == "/" ? recorded.substr(1) : recorded.substr(folder->topFolder.size() + 1);
    }
    const std::string contents =
        "[Trash Info]\nPath=" + encodePath(recorded) + "\nDeletionDate=" + deletionDate() + "\n";

    const int fromFd = parentFd->get();
    const int filesFd = folder->files.get();
    const int infoFd = folder->info.get();
    for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
        const std::string trashedName = candidateName(name, attempt);
        const std::string infoName = trashedName + std::string(kInfoSuffix);
        // The info file claims the name: every implementation creates it exclusively before moving.
        UniqueFd info(
            ::openat(infoFd, infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!info.valid()) {
            if (errno == EEXIST) continue;
            return std::unexpected(failure(errno, "cannot make the Trash's info file"));
        }
        struct stat taken {};
        // An item left without its info file by an interrupted trashing keeps its name.
        if (::fstatat(filesFd, trashedName.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0) {
            info.close();
            ::unlinkat(infoFd, infoName.c_str(), 0);
            continue;
        }
        if (!writeAll(info.get(), contents) || info.close() != 0) {
            const int error = errno;
            ::unlinkat(infoFd, infoName.c_str(), 0);
            return std::unexpected(failure(error, "cannot write the Trash's info file"));
        }
        // The last look before the move: the name in the checked folder must still be the checked item.
        if (const auto now = statAt(fromFd, name, false); !now || !isSameItem(*now, item.stat)) {
            ::unlinkat(infoFd, infoName.c_str(), 0);
            return changedSinceCheck(now ? 0 : now.error());
        }
        int moved = ::renameat2(fromFd, name.c_str(), filesFd, trashedName.c_str(), RENAME_NOREPLACE);
        // File systems without the no-replace flag: the info file already reserves the name.
        if (moved != 0 && errno == EINVAL)
            moved = ::renameat(fromFd, name.c_str(), filesFd, trashedName.c_str());
        if (moved == 0) {
            if (const auto arrived = statAt(filesFd, trashedName, false);
                arrived && isSameItem(*arrived, item.stat)) {
                if (!recheck || recheck(joined(folder->filesPath, trashedName))) return {};
                // Something reached it while it moved: back it goes, never over what took its place.
                if (::renameat2(filesFd, trashedName.c_str(), fromFd, name.c_str(), RENAME_NOREPLACE) == 0) {
                    ::unlinkat(infoFd, infoName.c_str(), 0);
                    return std::unexpected(
                        TrashError::changed(0, path + " changed while it was moved; put back"));
                }
                const int error = errno;
                return std::unexpected(TrashError::keptInTrash(
                    error, path + " changed while it was moved and stays in the Trash as " +
                               joined(folder->filesPath, trashedName) + ": " +
                               std::generic_category().message(error)));
            }
            // Swapped inside the folder between the last look and the move: the other item goes back. Should
            // that fail, it keeps its info file, which names the place it came from, so it can be restored.
            if (::renameat2(filesFd, trashedName.c_str(), fromFd, name.c_str(), RENAME_NOREPLACE) == 0)
                ::unlinkat(infoFd, infoName.c_str(), 0);
            return changedSinceCheck(0);
        }
        const int error = errno;
        ::unlinkat(infoFd, infoName.c_str(), 0);
        if (error == EEXIST) continue;
        if (meansChanged(error)) return changedSinceCheck(error);
        return std::unexpected(failure(error, "cannot move " + path + " to the Trash"));
    }
    return std::unexpected(failure(EEXIST, "no free name in the Trash for " + path));
}

} // namespace sorvane
