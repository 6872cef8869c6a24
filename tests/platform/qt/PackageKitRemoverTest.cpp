// The PackageKit client against a substitute of PackageKit's D-Bus interface on a private bus: a real
// packagekitd would act on this machine's own packages, so the substitute holds a package set of its own
// and answers CreateTransaction, SetHints, Resolve, RequiredBy and RemovePackages with the signals
// PackageKit sends.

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
    struct Removal {
        qulonglong flags;
        QStringList ids;
        bool allowDeps;
        bool autoremove;
        QStringList hints;
    };

    // Installed packages by name, with the names of the installed packages that depend on each.
    std::map<QString, QStringList> installed;
    std::atomic<bool> approve = true;

    std::vector<Removal> removals() const {
        std::lock_guard lock(mutex_);
        return removals_;
    }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        std::lock_guard lock(mutex_);
        const QString path = message.path();
        const auto args = message.arguments();
        const auto send = [&](const char* name, const QVariantList& values) {
            auto out = QDBusMessage::createSignal(path, kTransaction, QString::fromLatin1(name));
            out.setArguments(values);
            connection.send(out);
        };
        const auto package = [&](const QString& name) {
            send("Package", {1u, name + QStringLiteral(";1.0-1;amd64;installed:debian"), QStringLiteral("summary")});
        };
        if (message.interface() == kPackageKit && message.member() == QStringLiteral("CreateTransaction")) {
            const QString made = QStringLiteral("/%1_fakeid").arg(++transactions_);
            return connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(made))));
        }
        if (message.interface() != kTransaction) return false;
        connection.send(message.createReply());
        if (message.member() == QStringLiteral("SetHints")) {
            hints_[path] = args.value(0).toStringList();
        } else if (message.member() == QStringLiteral("Resolve")) {
            for (const auto& name : args.value(1).toStringList()) {
                if (installed.contains(name)) package(name);
            }
            send("Finished", {1u, 5u});
        } else if (message.member() == QStringLiteral("RequiredBy")) {
            for (const auto& id : args.value(1).toStringList()) {
                for (const auto& dependent : installed[id.section(u';', 0, 0)]) package(dependent);
            }
            send("Finished", {1u, 5u});
        } else if (message.member() == QStringLiteral("RemovePackages")) {
            removals_.push_back({args.value(0).toULongLong(), args.value(1).toStringList(), args.value(2).toBool(),
                                 args.value(3).toBool(), hints_[path]});
            if (!approve) {
                send("ErrorCode", {48u, QStringLiteral("Failed to obtain authentication.")});
                send("Finished", {2u, 5u});
            } else {
                for (const auto& id : args.value(1).toStringList()) installed.erase(id.section(u';', 0, 0));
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
        fake_.installed = {{"vlc", {}}, {"gimp", {"gimp-help-en"}}, {"gimp-help-en", {}}};
        serve(fake_, QStringLiteral("/"), kPackageKit);
        return fake_;
    }

    [[nodiscard]] PackageKitRemover remover() const { return PackageKitRemover(client(), 5s); }

    FakePackageKit fake_;
};

TEST_F(PackageKitRemoverTest, RemovesThatPackageAloneAskingInteractively) {
    auto& packageKit = startPackageKit();
    ASSERT_TRUE(remover().available());
    EXPECT_TRUE(remover().remove("vlc"));
    const auto removals = packageKit.removals();
    ASSERT_EQ(removals.size(), 1u);
    EXPECT_EQ(removals[0].ids, QStringList{QStringLiteral("vlc;1.0-1;amd64;installed:debian")});
    EXPECT_FALSE(removals[0].allowDeps);
    EXPECT_FALSE(removals[0].autoremove);
    EXPECT_EQ(removals[0].flags, 0u);
    EXPECT_TRUE(removals[0].hints.contains(QStringLiteral("interactive=true")));
    // Gone now, so a second request finds nothing to remove.
    EXPECT_EQ(remover().remove("vlc").error().kind, Kind::notInstalled);
}

TEST_F(PackageKitRemoverTest, RefusesWithTheReasonAndRemovesNothing) {
    auto& packageKit = startPackageKit();
    const auto needed = remover().remove("gimp");
    ASSERT_FALSE(needed);
    EXPECT_EQ(needed.error(), (PackageRemoving::Refusal{Kind::neededBy, {"gimp-help-en"}}));
    EXPECT_EQ(remover().remove("firefox-esr").error().kind, Kind::notInstalled);
    EXPECT_TRUE(packageKit.removals().empty());

    packageKit.approve = false;
    const auto refused = remover().remove("vlc");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, Kind::notAuthorized);
    EXPECT_EQ(packageKit.removals().size(), 1u);
}

TEST_F(PackageKitRemoverTest, WithoutPackageKitNothingIsAsked) {
    EXPECT_FALSE(remover().available());
    EXPECT_EQ(remover().remove("vlc").error().kind, Kind::unavailable);
}

} // namespace
} // namespace sorvane
