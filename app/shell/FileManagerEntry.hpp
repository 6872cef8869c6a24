#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace sorvane {

// The path of a "file:" URI of this host (no authority, an empty one or "localhost") whose path is absolute,
// its escapes decoded byte for byte; nothing for any other text.
[[nodiscard]] std::optional<std::string> localFilePath(const QString& uri);

// The paths after "--uninstall": absolute paths, and local "file:" URIs as their paths; relative paths,
// options and anything else are dropped. None without the argument.
[[nodiscard]] std::optional<std::vector<std::string>> uninstallArguments(const QStringList& arguments);

// The file manager's uninstall entry on the session bus: the first instance answers
// org.freedesktop.Application under the program's desktop id, and a second start hands its paths over to
// it instead of opening a window of its own. Only the same user's calls are answered.
class FileManagerEntry final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    using OpenPaths = std::function<void(const std::vector<std::string>& paths)>;
    using Raise = std::function<void()>;

    static const QString serviceName;
    static const QString objectPath;

    FileManagerEntry(QDBusConnection bus, OpenPaths open, Raise activate, QObject* parent = nullptr);
    ~FileManagerEntry() override;
    Q_DISABLE_COPY_MOVE(FileManagerEntry)

    // Takes the program's bus name; false when another instance holds it or there is no bus.
    bool registerOnBus();
    // Hands the paths to the instance that holds the name, or without paths brings it to the front; false
    // when no instance answered. An instance given no local file does nothing.
    [[nodiscard]] static bool handOver(QDBusConnection bus, const std::vector<std::string>& paths);
    // Asks the instance that holds the name to show its menu-bar panel ("--panel" of a second start);
    // false when no instance answered or it has no panel to show.
    [[nodiscard]] static bool handOverPanel(QDBusConnection bus);
    // What the "panel" action does in this instance; without it the action is refused.
    void setShowPanel(Raise showPanel) { showPanel_ = std::move(showPanel); }

public slots:
    Q_SCRIPTABLE void Activate(const QVariantMap& platformData);
    Q_SCRIPTABLE void Open(const QStringList& uris, const QVariantMap& platformData);
    // The one action is "panel", which a second start with "--panel" asks for.
    Q_SCRIPTABLE void ActivateAction(const QString& name, const QVariantList& parameter,
                                     const QVariantMap& platformData);

private:
    [[nodiscard]] bool callerIsUs();

    QDBusConnection bus_;
    OpenPaths open_;
    Raise activate_;
    Raise showPanel_;
    bool registered_ = false;
};

} // namespace sorvane
