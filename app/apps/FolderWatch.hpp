#pragma once

#include <string>
#include <vector>

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

namespace sorvane {

// Tells when anything is added to, removed from or renamed in a set of folders or the folders one level
// below them (a unit folder's ".wants" links). A folder that does not exist yet is followed through its
// nearest existing parent, so its creation counts too. A burst of changes is told once, a moment after
// the last.
class FolderWatch final : public QObject {
    Q_OBJECT

public:
    explicit FolderWatch(QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(FolderWatch)

    // Follows these folders from now on; an empty list follows nothing.
    void follow(std::vector<std::string> folders);
    [[nodiscard]] bool following() const { return !folders_.empty(); }

signals:
    void changed();

private:
    // What has to be watched for the folders as they are now.
    void arm();

    std::vector<std::string> folders_;
    QFileSystemWatcher watcher_;
    QTimer quiet_;
};

} // namespace sorvane
