/*
 * Watches folders and their direct subfolders and reports a burst of changes as one signal. Each
 * directory event works out anew what to watch and restarts a single-shot timer, whose timeout
 * emits the signal.
 */
#include "app/apps/FolderWatch.hpp"

#include <filesystem>
#include <system_error>

#include <QStringList>

namespace sorvane {
namespace {

// Long enough to take a package's or an editor's several writes as one change.
constexpr int quietMilliseconds = 250;

} // namespace

FolderWatch::FolderWatch(QObject* parent) : QObject(parent) {
    quiet_.setSingleShot(true);
    quiet_.setInterval(quietMilliseconds);
    connect(&quiet_, &QTimer::timeout, this, &FolderWatch::changed);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
        // A folder made or removed since changes what has to be watched.
        arm();
        // Starting a running timer begins its wait again: events at 0, 100 and 200 ms give one
        // signal at about 450 ms.
        quiet_.start();
    });
}

void FolderWatch::follow(std::vector<std::string> folders) {
    folders_ = std::move(folders);
    // Drops a signal still waiting, so none comes after following has ended.
    if (folders_.empty()) quiet_.stop();
    arm();
}

void FolderWatch::arm() {
    namespace fs = std::filesystem;
    QStringList wanted;
    for (const std::string& folder : folders_) {
        std::error_code error;
        fs::path existing = folder;
        // Climbs until a folder exists or the root is reached: with only /a present, /a/b/c is
        // followed through /a.
        while (!fs::is_directory(existing, error) && existing.has_relative_path())
            existing = existing.parent_path();
        wanted.append(QString::fromStdString(existing.string()));
        if (existing != fs::path(folder)) continue;
        for (fs::directory_iterator it(existing, error), end; !error && it != end; it.increment(error)) {
            if (it->is_directory(error) && !it->is_symlink(error))
                wanted.append(QString::fromStdString(it->path().string()));
        }
    }
    wanted.removeDuplicates();
    QStringList stale;
    for (const QString& path : watcher_.directories()) {
        if (!wanted.contains(path)) stale.append(path);
    }
    // Only the difference is applied, so folders still wanted are watched without a gap.
    if (!stale.isEmpty()) watcher_.removePaths(stale);
    QStringList added;
    for (const QString& path : wanted) {
        if (!watcher_.directories().contains(path)) added.append(path);
    }
    if (!added.isEmpty()) watcher_.addPaths(added);
}

} // namespace sorvane
