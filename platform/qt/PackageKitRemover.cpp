/*
 * Removes one installed package through PackageKit, and only when nothing else would go with it.
 * remove runs up to four transactions in turn: it resolves the name to package ids, asks for
 * dependents, simulates the removal and then does it, stopping at the first result that speaks
 * against it. transaction carries each of them, turning PackageKit's signals into one Outcome by
 * blocking the calling thread in a local event loop. The system is changed by the last transaction
 * alone.
 */
#include "platform/qt/PackageKitRemover.hpp"

#include <algorithm>
#include <optional>

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

namespace sorvane {
namespace {

// The same string names the bus service and the interface of its manager object, so
// CreateTransaction is called with it in both places.
const QString service = QStringLiteral("org.freedesktop.PackageKit");
const QString managerPath = QStringLiteral("/org/freedesktop/PackageKit");
const QString transactionInterface = QStringLiteral("org.freedesktop.PackageKit.Transaction");
const QString busService = QStringLiteral("org.freedesktop.DBus");
const QString busPath = QStringLiteral("/org/freedesktop/DBus");

// PackageKit's enumerations as it sends them: filters and transaction flags as bit fields of PkFilterEnum
// and PkTransactionFlagEnum values, exits as PkExitEnum and errors as PkErrorEnum.
constexpr qulonglong installedFilter = 1ULL << 2;
constexpr qulonglong noTransactionFlags = 0;
constexpr qulonglong simulateFlag = 1ULL << 2;
constexpr uint exitSuccess = 1;
constexpr uint exitCancelled = 3;
constexpr uint errorNotAuthorized = 48;

// "name;version;arch;data"
QString nameOf(const QString& packageId) {
    // "evolution;3.52;amd64;installed" gives "evolution".
    return packageId.section(u';', 0, 0);
}

} // namespace

// Gathers one transaction's signals; lives on the thread that waits for them.
class PackageKitTransaction final : public QObject {
    Q_OBJECT

public:
    QStringList packageIds;
    QString error;
    uint errorCode = 0;
    // Empty until Finished arrives. That tells an ended transaction from one that ran out of time
    // or whose object went away first.
    std::optional<uint> exit;
    QEventLoop loop;

public slots:
    void onPackage(uint, const QString& packageId, const QString&) { packageIds.append(packageId); }
    void onErrorCode(uint code, const QString& details) {
        errorCode = code;
        error = details;
    }
    // Quitting a loop that does not run yet has no effect, so the exit code is stored too and
    // transaction looks at it before it starts the loop.
    void onFinished(uint code, uint) {
        exit = code;
        loop.quit();
    }
    void onDestroy() { loop.quit(); }
};

PackageKitRemover::PackageKitRemover(QDBusConnection connection, std::chrono::milliseconds timeLimit)
    : connection_(std::move(connection)), timeLimitMilliseconds_(static_cast<int>(timeLimit.count())) {}

bool PackageKitRemover::available() const {
    if (!connection_.isConnected()) return false;
    // Plain calls to the bus rather than its interface object, which belongs to the connection's thread.
    const auto ask = [&](const QString& method, const QVariantList& arguments) {
        auto call = QDBusMessage::createMethodCall(busService, busPath, busService, method);
        call.setArguments(arguments);
        const auto reply = connection_.call(call);
        // A failed call gives an invalid variant, which reads as false or as an empty list, so a
        // bus error counts as not available.
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                   ? reply.arguments().constFirst()
                   : QVariant();
    };
    // A service the bus starts on demand counts as well as one that runs.
    if (ask(QStringLiteral("NameHasOwner"), {service}).toBool()) return true;
    return ask(QStringLiteral("ListActivatableNames"), {}).toStringList().contains(service);
}

// Runs one method on a transaction object of its own, as PackageKit gives each object a single
// job. The time limit applies to each call and to the wait for signals separately, so the whole
// may take several times as long.
PackageKitRemover::Outcome PackageKitRemover::transaction(const QString& method, const QVariantList& arguments) const {
    Outcome outcome;
    const auto create = connection_.call(
        QDBusMessage::createMethodCall(service, managerPath, service, QStringLiteral("CreateTransaction")),
        QDBus::Block, timeLimitMilliseconds_);
    // Without a transaction object there is nothing to listen to; started, finished and succeeded
    // keep their defaults and only the error text is set.
    if (create.type() != QDBusMessage::ReplyMessage || create.arguments().isEmpty()) {
        outcome.error = create.errorMessage();
        return outcome;
    }
    const QString path = qvariant_cast<QDBusObjectPath>(create.arguments().constFirst()).path();

    PackageKitTransaction listener;
    QDBusConnection connection = connection_; // shares the one connection; subscribing is not a const call
    const auto subscribe = [&](bool on, const char* name, const char* slot) {
        if (on)
            connection.connect(service, path, transactionInterface, QString::fromLatin1(name), &listener, slot);
        else
            connection.disconnect(service, path, transactionInterface, QString::fromLatin1(name), &listener, slot);
    };
    const auto subscribeAll = [&](bool on) {
        subscribe(on, "Package", SLOT(onPackage(uint,QString,QString)));
        subscribe(on, "ErrorCode", SLOT(onErrorCode(uint,QString)));
        subscribe(on, "Finished", SLOT(onFinished(uint,uint)));
        subscribe(on, "Destroy", SLOT(onDestroy()));
    };
    // Subscribing comes before the method call, because a signal sent before the subscription
    // exists is not delivered and a quick transaction could finish unnoticed.
    subscribeAll(true);

    // Without the interactive hint polkit refuses rather than asking the administrator.
    auto hints = QDBusMessage::createMethodCall(service, path, transactionInterface, QStringLiteral("SetHints"));
    hints << QStringList{QStringLiteral("interactive=true")};
    (void)connection_.call(hints, QDBus::Block, timeLimitMilliseconds_);

    auto call = QDBusMessage::createMethodCall(service, path, transactionInterface, method);
    call.setArguments(arguments);
    const auto reply = connection_.call(call, QDBus::Block, timeLimitMilliseconds_);
    // The reply only tells whether the method was accepted. A policy refusal can show up here as
    // an error name, or later as an error code or exit by signal.
    if (reply.type() == QDBusMessage::ErrorMessage) {
        outcome.error = reply.errorMessage();
        outcome.notAuthorized = reply.errorName().contains(QStringLiteral("RefusedByPolicy")) ||
                                reply.errorName().contains(QStringLiteral("NotAuthorized"));
    } else {
        outcome.started = true;
        if (!listener.exit) {
            // The timer is started once and not renewed by signals, so it limits the whole wait.
            // When it fires first, exit stays empty.
            QTimer::singleShot(timeLimitMilliseconds_, &listener.loop, &QEventLoop::quit);
            listener.loop.exec();
        }
        outcome.finished = listener.exit.has_value();
        // An empty optional equals no value, so a wait that ran out is neither a success nor,
        // below, a cancellation.
        outcome.succeeded = listener.exit == exitSuccess;
        outcome.packageIds = listener.packageIds;
        outcome.error = listener.error;
        outcome.notAuthorized = listener.errorCode == errorNotAuthorized || listener.exit == exitCancelled;
    }
    // The listener is a local object, so its subscriptions are taken back before it goes out of
    // scope.
    subscribeAll(false);
    return outcome;
}

std::expected<void, PackageRemoving::Refusal> PackageKitRemover::remove(const std::string& package) const {
    using Kind = Refusal::Kind;
    if (!available()) return std::unexpected(Refusal{Kind::unavailable});
    const QString name = QString::fromStdString(package);

    // The filter has to travel as an unsigned 64-bit number to match the method's signature, hence
    // the typed constants and fromValue.
    const auto resolved = transaction(QStringLiteral("Resolve"),
                                      {QVariant::fromValue(installedFilter), QVariant(QStringList{name})});
    // A failed lookup is reported as failed; notInstalled is kept for a lookup that worked and
    // found no package of this name.
    if (!resolved.succeeded) return std::unexpected(Refusal{Kind::failed, {}, resolved.error.toStdString()});
    QStringList ids;
    for (const auto& id : resolved.packageIds) {
        // Only exact names count. Several ids may share one, for instance for two architectures,
        // and all of them go into the later steps, each once.
        if (nameOf(id) == name && !ids.contains(id)) ids.append(id);
    }
    if (ids.isEmpty()) return std::unexpected(Refusal{Kind::notInstalled});

    // The last argument asks for direct dependents only, which is enough, as a single one already
    // stops the removal.
    const auto required = transaction(QStringLiteral("RequiredBy"),
                                      {QVariant::fromValue(installedFilter), QVariant(ids), QVariant(false)});
    if (!required.succeeded) return std::unexpected(Refusal{Kind::failed, {}, required.error.toStdString()});
    std::vector<std::string> dependents;
    for (const auto& id : required.packageIds) {
        const auto other = nameOf(id).toStdString();
        // Dependents are compared and reported by name, so two ids of one package appear once, and
        // the package's own other ids do not count against it.
        if (other != package && std::ranges::find(dependents, other) == dependents.end()) dependents.push_back(other);
    }
    if (!dependents.empty()) return std::unexpected(Refusal{Kind::neededBy, std::move(dependents)});

    // PackageKit's own list of dependents leaves out those dpkg has not configured, yet its removal takes
    // them along: what the removal would do is asked first, and only that package alone may go.
    const QVariantList removal{QVariant(ids), QVariant(false), QVariant(false)};
    // The simulation and the real removal share the arguments in removal and differ only in the
    // flag, so the answer holds for the same request.
    const auto simulated = transaction(QStringLiteral("RemovePackages"),
                                       QVariantList{QVariant::fromValue(simulateFlag)} + removal);
    if (!simulated.succeeded) return std::unexpected(Refusal{Kind::failed, {}, simulated.error.toStdString()});
    // dependents is empty at this point and is filled anew. If the simulation lists "evolution"
    // and "evolution-ews", removing "evolution" is refused as needed by "evolution-ews";
    // "evolution" alone goes ahead, and an empty list ends as failed.
    bool itself = false;
    for (const auto& id : simulated.packageIds) {
        const auto other = nameOf(id).toStdString();
        if (other == package) {
            itself = true;
        } else if (std::ranges::find(dependents, other) == dependents.end()) {
            dependents.push_back(other);
        }
    }
    if (!dependents.empty()) return std::unexpected(Refusal{Kind::neededBy, std::move(dependents)});
    if (!itself) return std::unexpected(Refusal{Kind::failed, {}, "the package manager would not remove it"});

    // That package alone: nothing that depends on it, nothing it leaves unneeded.
    const auto removed = transaction(QStringLiteral("RemovePackages"),
                                     QVariantList{QVariant::fromValue(noTransactionFlags)} + removal);
    if (removed.succeeded) return {};
    // A refusal of permission is told apart only for the real removal; in the earlier steps it
    // comes out as failed.
    if (removed.notAuthorized) return std::unexpected(Refusal{Kind::notAuthorized, {}, removed.error.toStdString()});
    return std::unexpected(Refusal{Kind::failed, {}, removed.error.toStdString()});
}

} // namespace sorvane

#include "PackageKitRemover.moc"
