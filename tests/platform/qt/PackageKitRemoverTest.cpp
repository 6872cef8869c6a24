// The PackageKit client against a substitute of PackageKit's D-Bus interface on a private bus: a real
// packagekitd would act on this machine's own packages, so the substitute holds a package set of its own
// and answers CreateTransaction, SetHints, Resolve, RequiredBy and RemovePackages (simulated too) with the
// signals PackageKit sends. Like PackageKit, its RequiredBy leaves out the dependents dpkg has not
// configured, which its removal takes along all the same.

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>

#include "platform/qt/PackageKitRemover.hpp"
#include "tests/support/BusStandIn.hpp"

namespace sorvane {
namespace {

using namespace std::chrono_literals;
using Kind = PackageRemoving::Refusal::Kind;

const QString kPackageKit = QStringLiteral("org.freedesktop.PackageKit");
const QString kTransaction = QStringLiteral("org.freedesktop.PackageKit.Transaction");

class FakePackageKit final : public QDBusVirtualObject {
public:
    // One RemovePackages call as it arrived, together with the hints its transaction had been
    // given by then. SetHints is a call of its own, so the two are joined by the transaction's
    // path.
    struct Removal {
        qulonglong flags;
        QStringList ids;
        bool allowDeps;
        bool autoremove;
        QStringList hints;
    };

    // Installed packages by name, with the names of the installed packages that depend on each.
    std::map<QString, QStringList> installed;
    // What removing a package takes along besides: its dependents that are unpacked, not configured.
    std::map<QString, QStringList> unconfigured;
    // Tests flip these switches without taking mutex_, hence the atomics. approve decides the real
    // removal, the other two shape the simulated one.
    std::atomic<bool> approve = true;
    std::atomic<bool> simulationFails = false;
    std::atomic<bool> simulationNamesNothing = false;

    // Returns a copy made under the lock, so a test can walk the list without holding it.
    std::vector<Removal> removals() const {
        std::lock_guard lock(mutex_);
        return removals_;
    }

    // Bit 2 of the flags, so a simulated removal is recorded with flags 4 and a real one with 0.
    static constexpr qulonglong simulate = 1ULL << 2;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // Held for the whole message, signals included, because the branches below read and write
        // the hints, the counter and the recorded removals.
        std::lock_guard lock(mutex_);
        const QString path = message.path();
        const auto args = message.arguments();
        // Signals go out from the path the call came in on, which ties them to one transaction.
        const auto send = [&](const char* name, const QVariantList& values) {
            auto out = QDBusMessage::createSignal(path, kTransaction, QString::fromLatin1(name));
            out.setArguments(values);
            connection.send(out);
        };
        const auto package = [&](const QString& name) {
            // A package id is name;version;architecture;data. The calls that take ids get the name
            // back by cutting at the first semicolon, so "vlc;1.0-1;amd64;installed:debian"
            // becomes "vlc".
            send("Package", {1u, name + QStringLiteral(";1.0-1;amd64;installed:debian"), QStringLiteral("summary")});
        };
        if (message.interface() == kPackageKit && message.member() == QStringLiteral("CreateTransaction")) {
            // Counts up first, so the paths run /1_fakeid, /2_fakeid and so on, and no two
            // transactions share hints.
            const QString made = QStringLiteral("/%1_fakeid").arg(++transactions_);
            return connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(made))));
        }
        if (message.interface() != kTransaction) return false;
        // The empty reply only accepts the call; the results follow as signals, with Finished
        // last.
        connection.send(message.createReply());
        if (message.member() == QStringLiteral("SetHints")) {
            hints_[path] = args.value(0).toStringList();
        } else if (message.member() == QStringLiteral("Resolve")) {
            for (const auto& name : args.value(1).toStringList()) {
                // A name that is not installed is passed over and the transaction still finishes
                // well, so the client can tell only by the lack of a Package signal.
                if (installed.contains(name)) package(name);
            }
            // The first value is the exit code: 1 for success here, 2 where the transaction fails
            // below.
            send("Finished", {1u, 5u});
        } else if (message.member() == QStringLiteral("RequiredBy")) {
            for (const auto& id : args.value(1).toStringList()) {
                for (const auto& dependent : installed[id.section(u';', 0, 0)]) package(dependent);
            }
            send("Finished", {1u, 5u});
        } else if (message.member() == QStringLiteral("RemovePackages")) {
            const auto flags = args.value(0).toULongLong();
            // Recorded before anything is decided, so simulated and refused calls are in the list
            // as well.
            removals_.push_back({flags, args.value(1).toStringList(), args.value(2).toBool(),
                                 args.value(3).toBool(), hints_[path]});
            QStringList going;
            for (const auto& id : args.value(1).toStringList()) {
                going.append(id.section(u';', 0, 0));
                // going.last() is the name appended just above. With the entry the refusal test
                // sets, "vlc" grows to vlc, vlc-plugin-extra, vlc-l10n.
                going.append(unconfigured[going.last()]);
            }
            if (flags & simulate) {
                if (simulationFails) {
                    // The reason has to come before Finished, which ends the transaction.
                    send("ErrorCode", {29u, QStringLiteral("Could not resolve the dependencies.")});
                    send("Finished", {2u, 5u});
                } else {
                    // Naming nothing yet finishing well tests a client that would go by the exit
                    // code alone.
                    if (!simulationNamesNothing)
                        for (const auto& name : going) package(name);
                    send("Finished", {1u, 5u});
                }
            } else if (!approve) {
                send("ErrorCode", {48u, QStringLiteral("Failed to obtain authentication.")});
                send("Finished", {2u, 5u});
            } else {
                // Names taken along that are not in installed are no trouble, as erasing a missing
                // key does nothing.
                for (const auto& name : going) installed.erase(name);
                send("Finished", {1u, 5u});
            }
        }
        return true;
    }

private:
    mutable std::mutex mutex_;
    int transactions_ = 0;
    std::map<QString, QStringList> hints_;
    std::vector<Removal> removals_;
};

class PackageKitRemoverTest : public testing::BusStandInTest {
protected:
    FakePackageKit& startPackageKit() {
        // Filled before the object is served, so no call can meet an empty set. gimp is the one
        // package that another depends on.
        fake_.installed = {{"vlc", {}}, {"gimp", {"gimp-help-en"}}, {"gimp-help-en", {}}};
        // Served at "/" so that the transaction paths made later fall below it.
        serve(fake_, QStringLiteral("/"), kPackageKit);
        return fake_;
    }

    // Each call gives a new client, so nothing learnt in one request is carried into the next.
    [[nodiscard]] PackageKitRemover remover() const { return PackageKitRemover(client(), 5s); }

    FakePackageKit fake_;
};

TEST_F(PackageKitRemoverTest, RemovesThatPackageAloneAskingInteractively) {
    auto& packageKit = startPackageKit();
    ASSERT_TRUE(remover().available());
    EXPECT_TRUE(remover().remove("vlc"));
    // Simulated first, then removed: the same package alone both times.
    const auto removals = packageKit.removals();
    ASSERT_EQ(removals.size(), 2u);
    EXPECT_EQ(removals[0].flags, FakePackageKit::simulate);
    EXPECT_EQ(removals[1].flags, 0u);
    for (const auto& removal : removals) {
        EXPECT_EQ(removal.ids, QStringList{QStringLiteral("vlc;1.0-1;amd64;installed:debian")});
        EXPECT_FALSE(removal.allowDeps);
        EXPECT_FALSE(removal.autoremove);
    }
    // The hint is looked for on the real removal, the one that may have to ask the user for
    // authorisation.
    EXPECT_TRUE(removals[1].hints.contains(QStringLiteral("interactive=true")));
    // Gone now, so a second request finds nothing to remove.
    EXPECT_EQ(remover().remove("vlc").error().kind, Kind::notInstalled);
}

TEST_F(PackageKitRemoverTest, RefusesWithTheReasonAndRemovesNothing) {
    auto& packageKit = startPackageKit();
    // Goes by the calls received, not by what is left installed: a real removal that was then
    // refused counts as well.
    const auto nothingRemoved = [&] {
        return std::ranges::none_of(packageKit.removals(), [](const auto& removal) { return removal.flags == 0; });
    };
    // RequiredBy already names gimp-help-en, so the client refuses before it sends any
    // RemovePackages, not even a simulated one.
    const auto needed = remover().remove("gimp");
    ASSERT_FALSE(needed);
    EXPECT_EQ(needed.error(), (PackageRemoving::Refusal{Kind::neededBy, {"gimp-help-en"}}));
    EXPECT_EQ(remover().remove("firefox-esr").error().kind, Kind::notInstalled);
    EXPECT_TRUE(packageKit.removals().empty());

    // Only the simulation shows the dependents left unpacked.
    packageKit.unconfigured["vlc"] = {QStringLiteral("vlc-plugin-extra"), QStringLiteral("vlc-l10n")};
    // RequiredBy reports nothing for vlc, so this gets as far as the simulation. The error lists
    // the two others in the order they were signalled and leaves out vlc itself.
    const auto alongside = remover().remove("vlc");
    ASSERT_FALSE(alongside);
    EXPECT_EQ(alongside.error(), (PackageRemoving::Refusal{Kind::neededBy, {"vlc-plugin-extra", "vlc-l10n"}}));
    EXPECT_TRUE(nothingRemoved());
    packageKit.unconfigured.clear();

    // A simulation that fails, or that would not remove it, is no go-ahead either.
    packageKit.simulationFails = true;
    EXPECT_EQ(remover().remove("vlc").error().kind, Kind::failed);
    packageKit.simulationFails = false;
    // Here the simulation succeeds but never names vlc, so success alone must not lead on to the
    // real removal.
    packageKit.simulationNamesNothing = true;
    EXPECT_EQ(remover().remove("vlc").error().kind, Kind::failed);
    packageKit.simulationNamesNothing = false;
    EXPECT_TRUE(nothingRemoved());

    packageKit.approve = false;
    const auto refused = remover().remove("vlc");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, Kind::notAuthorized);
    // This time the simulation passed and the real call was sent, so a removal with flags 0 is on
    // record. That vlc is still installed shows it had no effect.
    EXPECT_FALSE(nothingRemoved());
    EXPECT_TRUE(packageKit.installed.contains(QStringLiteral("vlc")));
}

TEST_F(PackageKitRemoverTest, WithoutPackageKitNothingIsAsked) {
    // Nothing has been served, so PackageKit's name has no owner on the private bus.
    EXPECT_FALSE(remover().available());
    EXPECT_EQ(remover().remove("vlc").error().kind, Kind::unavailable);
}

} // namespace
} // namespace sorvane
