/*
 * Holds both ends of a D-Bus exchange with the running instance. handOver and handOverPanel send a
 * call to a fixed name and path; the slots at the end receive such calls once registerOnBus has
 * succeeded. Each slot first has callerIsUs check the caller, then runs a callback given by the
 * owner. Paths come in as URIs or as command-line arguments, and what does not resolve to a local
 * absolute path is dropped on the way.
 */
#include "app/shell/FileManagerEntry.hpp"

#include <unistd.h>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QUrl>

namespace sorvane {

namespace {

// Another user's session cannot reach this bus, but a system service could: its asks are refused.
bool sameUser(QDBusConnection& bus, const QString& sender) {
    QDBusConnectionInterface* daemon = bus.interface();
    if (daemon == nullptr) return false;
    const auto uid = daemon->serviceUid(sender);
    // The bus daemon supplies the user id, not the caller. A failed lookup, as when the sender has
    // already left the bus, counts as another user.
    return uid.isValid() && uid.value() == ::geteuid();
}

// An argument is a path only when it is absolute or a local "file:" URI: anything else, an option such as
// "--panel" included, is not one.
std::optional<std::string> argumentPath(const QString& text) {
    // Cleaning resolves "." and ".." in the text alone: "/a/../b" becomes "/b" without a look at
    // the disk.
    if (text.startsWith(u'/')) return QDir::cleanPath(text).toStdString();
    return localFilePath(text);
}

} // namespace

std::optional<std::string> localFilePath(const QString& uri) {
    constexpr QStringView scheme = u"file:";
    if (!uri.startsWith(scheme, Qt::CaseInsensitive)) return std::nullopt;
    QStringView rest = QStringView(uri).sliced(scheme.size());
    if (rest.startsWith(u"//")) {
        rest = rest.sliced(2);
        const auto slash = rest.indexOf(u'/');
        if (slash < 0) return std::nullopt;
        // A file on another host is not here to be opened, whatever its path says.
        const QStringView host = rest.first(slash);
        if (!host.isEmpty() && host.compare(u"localhost", Qt::CaseInsensitive) != 0) return std::nullopt;
        rest = rest.sliced(slash);
    }
    // Tested before decoding, so that a bare "?" or "#", which starts a query or fragment, is
    // refused, while "%3F" passes and becomes a question mark in the file's name.
    if (!rest.startsWith(u'/') || rest.contains(u'?') || rest.contains(u'#')) return std::nullopt;
    const QByteArray path = QByteArray::fromPercentEncoding(rest.toUtf8());
    // "%00" decodes to a null character, at which system calls taking C strings would cut the path
    // short.
    if (path.contains('\0')) return std::nullopt;
    return path.toStdString();
}

const QString FileManagerEntry::serviceName = QStringLiteral("com.sorvane.Sorvane");
const QString FileManagerEntry::objectPath = QStringLiteral("/com/sorvane/Sorvane");

std::optional<std::vector<std::string>> uninstallArguments(const QStringList& arguments) {
    // No flag gives no value, while a flag without usable paths gives an empty list, so a caller
    // can tell the two apart. Arguments before the flag are not looked at.
    const auto flag = arguments.indexOf(QStringLiteral("--uninstall"));
    if (flag < 0) return std::nullopt;
    std::vector<std::string> paths;
    for (const QString& argument : arguments.mid(flag + 1)) {
        if (argument.isEmpty()) continue;
        if (auto path = argumentPath(argument)) paths.push_back(std::move(*path));
    }
    return paths;
}

FileManagerEntry::FileManagerEntry(QDBusConnection bus, OpenPaths open, Raise activate, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), open_(std::move(open)), activate_(std::move(activate)) {}

FileManagerEntry::~FileManagerEntry() {
    // An instance that never got the name has nothing to give back.
    if (!registered_) return;
    bus_.unregisterObject(objectPath);
    bus_.unregisterService(serviceName);
}

bool FileManagerEntry::registerOnBus() {
    if (registered_) return true;
    if (!bus_.isConnected()) return false;
    // The object comes before the name: whoever sees the name on the bus can already call the
    // object.
    if (!bus_.registerObject(objectPath, this, QDBusConnection::ExportScriptableSlots)) return false;
    if (!bus_.registerService(serviceName)) {
        // Undone so that a failure leaves nothing behind and a later attempt starts afresh.
        bus_.unregisterObject(objectPath);
        return false;
    }
    registered_ = true;
    return true;
}

bool FileManagerEntry::handOver(QDBusConnection bus, const std::vector<std::string>& paths) {
    if (!bus.isConnected()) return false;
    QStringList uris;
    for (const auto& path : paths) uris.append(QUrl::fromLocalFile(QString::fromStdString(path)).toString());
    QDBusMessage call = QDBusMessage::createMethodCall(serviceName, objectPath,
                                                       QStringLiteral("org.freedesktop.Application"),
                                                       uris.isEmpty() ? QStringLiteral("Activate") : QStringLiteral("Open"));
    // The argument order is fixed by the interface: Open takes the URIs and then the platform
    // data, Activate the platform data alone.
    if (!uris.isEmpty()) call << uris;
    call << QVariantMap();
    // Without a running instance the bus answers at once that the name has no owner.
    const QDBusMessage reply = bus.call(call, QDBus::BlockWithGui, 5000);
    // An error or no answer within 5000 milliseconds gives false, so true means that the other
    // side has replied.
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool FileManagerEntry::handOverPanel(QDBusConnection bus) {
    if (!bus.isConnected()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(serviceName, objectPath,
                                                       QStringLiteral("org.freedesktop.Application"),
                                                       QStringLiteral("ActivateAction"));
    // The action's name, its parameters and the platform data, the last two empty.
    call << QStringLiteral("panel") << QVariantList() << QVariantMap();
    return bus.call(call, QDBus::BlockWithGui, 5000).type() == QDBusMessage::ReplyMessage;
}

bool FileManagerEntry::callerIsUs() {
    // A direct call from within the program carries no D-Bus message, so there is no sender to
    // check.
    if (!calledFromDBus()) return true;
    if (sameUser(bus_, message().service())) return true;
    sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Only the session's own user may ask."));
    return false;
}

void FileManagerEntry::Activate(const QVariantMap&) {
    if (callerIsUs()) activate_();
}

void FileManagerEntry::Open(const QStringList& uris, const QVariantMap&) {
    if (!callerIsUs()) return;
    std::vector<std::string> paths;
    for (const QString& uri : uris) {
        if (auto path = localFilePath(uri)) paths.push_back(std::move(*path));
    }
    // Unusable URIs are skipped one by one; when none is left the callback is not run, rather than
    // being given an empty list.
    if (!paths.empty()) open_(paths);
}

void FileManagerEntry::ActivateAction(const QString& name, const QVariantList&, const QVariantMap&) {
    if (!callerIsUs()) return;
    // Without a panel callback the name is answered like an unknown action, so the sender's
    // handOverPanel gives false.
    if (name == QLatin1StringView("panel") && showPanel_) {
        showPanel_();
        return;
    }
    sendErrorReply(QDBusError::NotSupported, QStringLiteral("No action \"%1\".").arg(name));
}

} // namespace sorvane
