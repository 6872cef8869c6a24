#include "app/shell/FileManagerEntry.hpp"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>

#include "tests/app/kit/GuiApplication.hpp"
#include "tests/support/PrivateBus.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

using Paths = std::vector<std::string>;

TEST(UninstallArgumentsTest, TakesFilesAndLocalUrisAfterTheFlag) {
    EXPECT_EQ(uninstallArguments({"Sorvane", "--panel"}), std::nullopt);
    const std::string here = QDir::currentPath().toStdString();
    EXPECT_EQ(uninstallArguments({"Sorvane", "--uninstall", "/opt/Tool.AppImage", "file:///home/a/T%C3%BCl%20x.AppImage",
                                  "https://example.com/x", "apps/Editor", ""}),
              (Paths{"/opt/Tool.AppImage", "/home/a/Tül x.AppImage", here + "/apps/Editor"}));
    EXPECT_EQ(uninstallArguments({"Sorvane", "--uninstall"}), Paths{});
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
