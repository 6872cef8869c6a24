#include "app/model/FileReveal.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QUrl>

#include "app/model/DetachedLaunch.hpp"
#include "cleanup/FreedesktopTrash.hpp"

namespace sorvane {

namespace {

// Asks the file manager to show `urls` by `method`, and opens `fallback` through the desktop when none
// answers.
void askFileManager(const QString& method, const QStringList& urls, const QUrl& fallback,
                    std::function<void()> failed) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), method);
    call << urls << QString();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openExternally(fallback, std::move(failed));
        return;
    }
    // Asynchronous: activating a file manager can take seconds, and the interface must not wait for it.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [watcher, fallback, failed = std::move(failed)] {
        if (watcher->isError()) openExternally(fallback, failed);
        watcher->deleteLater();
    });
}

} // namespace

void revealInFileManager(const QString& path, std::function<void()> failed) {
    askFileManager(QStringLiteral("ShowItems"), {QUrl::fromLocalFile(path).toString()},
                   QUrl::fromLocalFile(QFileInfo(path).absolutePath()), std::move(failed));
}

void openTrashInFileManager(std::function<void()> failed) {
    const QString dataHome = QString::fromStdString(FreedesktopTrash::currentDataHome());
    askFileManager(QStringLiteral("ShowFolders"), {QStringLiteral("trash:///")},
                   QUrl::fromLocalFile(dataHome + QStringLiteral("/Trash/files")), std::move(failed));
}

} // namespace sorvane
