#include "app/shell/FileManagerEntry.hpp"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>

#include "tests/app/kit/GuiApplication.hpp"
#include "tests/support/PrivateBus.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

using Paths = std::vector<std::string>;

TEST(UninstallArgumentsTest, TakesAbsolutePathsAndLocalUrisAfterTheFlagAndNothingElse) {
    EXPECT_EQ(uninstallArguments({"Sorvane", "--panel"}), std::nullopt);
    EXPECT_EQ(uninstallArguments({"Sorvane", "--uninstall", "/opt/Tool.AppImage",
                                  "file:///home/a/T%C3%BCl%20x.AppImage", "https://example.com/x",
                                  "apps/Editor", "", "--panel", "-snapshot", "/opt/old/../Other.AppImage"}),
              (Paths{"/opt/Tool.AppImage", "/home/a/Tül x.AppImage", "/opt/Other.AppImage"}));
    EXPECT_EQ(uninstallArguments({"Sorvane", "--uninstall"}), Paths{});
}

TEST(UninstallArgumentsTest, OnlyFileUrisOfThisHostWithAnAbsolutePathAreLocal) {
    const struct {
        const char* uri;
        std::optional<std::string> path;
    } cases[] = {
        {"file:///home/a/Editor.AppImage", "/home/a/Editor.AppImage"},
        {"file://localhost/home/a/x", "/home/a/x"},
        {"FILE://LocalHost/home/a/x", "/home/a/x"},
        {"file:/home/a/x", "/home/a/x"},
        {"file:///home/a/caf%C3%A9%20%FF", "/home/a/caf\xC3\xA9 \xFF"},
        {"file://otherhost/etc/passwd", std::nullopt},
        {"file://otherhost", std::nullopt},
        {"file:relative/x", std::nullopt},
        {"file:", std::nullopt},
        {"file:///home/a/x%00y", std::nullopt},
        {"file:///home/a/x?query", std::nullopt},
        {"file:///home/a/x#part", std::nullopt},
        {"https://example.com/x", std::nullopt},
        {"/home/a/x", std::nullopt},
        {"--panel", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(localFilePath(QString::fromUtf8(c.uri)), c.path) << c.uri;
}

// Two connections to one private bus stand for the running instance and a second start.
class FileManagerEntryTest : public ::testing::Test {
protected:
    FileManagerEntryTest() { testing::guiApplication(); }
    ~FileManagerEntryTest() override {
        QDBusConnection::disconnectFromBus(QStringLiteral("first"));
        QDBusConnection::disconnectFromBus(QStringLiteral("second"));
    }

    testing::TempDir dir;
    testing::PrivateBus bus{dir};
    QDBusConnection first = QDBusConnection::connectToBus(bus.address(), QStringLiteral("first"));
    QDBusConnection second = QDBusConnection::connectToBus(bus.address(), QStringLiteral("second"));
    std::vector<Paths> opened;
    int activated = 0;
};

TEST_F(FileManagerEntryTest, ASecondStartHandsItsPathsToTheFirst) {
    ASSERT_TRUE(bus.running());
    EXPECT_FALSE(FileManagerEntry::handOver(second, {"/opt/Tool.AppImage"}));

    {
        FileManagerEntry entry(first, [&](const Paths& paths) { opened.push_back(paths); }, [&] { ++activated; });
        ASSERT_TRUE(entry.registerOnBus());
        FileManagerEntry other(second, [](const Paths&) {}, [] {});
        EXPECT_FALSE(other.registerOnBus());

        EXPECT_TRUE(FileManagerEntry::handOver(second, {"/opt/Tool.AppImage", "/home/a/Tül x.AppImage"}));
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0], (Paths{"/opt/Tool.AppImage", "/home/a/Tül x.AppImage"}));

        // Another scheme names no file here: nothing is opened or raised.
        QDBusMessage open = QDBusMessage::createMethodCall(FileManagerEntry::serviceName, FileManagerEntry::objectPath,
                                                           QStringLiteral("org.freedesktop.Application"),
                                                           QStringLiteral("Open"));
        open << QStringList{QStringLiteral("https://example.com/Tool.AppImage")} << QVariantMap();
        EXPECT_EQ(second.call(open, QDBus::BlockWithGui).type(), QDBusMessage::ReplyMessage);
        EXPECT_EQ(opened.size(), 1u);

        QDBusMessage activate = QDBusMessage::createMethodCall(
            FileManagerEntry::serviceName, FileManagerEntry::objectPath, QStringLiteral("org.freedesktop.Application"),
            QStringLiteral("Activate"));
        activate << QVariantMap();
        EXPECT_EQ(second.call(activate, QDBus::BlockWithGui).type(), QDBusMessage::ReplyMessage);
        EXPECT_EQ(activated, 1);
    }
    // The instance has gone: its name is free again.
    EXPECT_FALSE(FileManagerEntry::handOver(second, {"/opt/Tool.AppImage"}));
}

} // namespace
} // namespace sorvane
