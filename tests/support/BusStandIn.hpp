#pragma once

#include <memory>

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QString>
#include <QThread>

#include <gtest/gtest.h>

#include "tests/support/PrivateBus.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane::testing {

// A private bus, a client's connection to it, and a stand-in for a system service's D-Bus interface served
// from a thread of its own, so that the client's blocking calls get their answers. Skips the test where
// dbus-daemon is not installed, and fails it where the bus does not come up.
class BusStandInTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!PrivateBus::installed()) GTEST_SKIP() << bus_.problem();
        ASSERT_TRUE(bus_.running()) << bus_.problem();
        client_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(bus_.address(), "client"));
        ASSERT_TRUE(client_->isConnected());
    }
    void TearDown() override {
        if (serviceThread_.isRunning()) {
            serviceThread_.quit();
            serviceThread_.wait();
        }
        QDBusConnection::disconnectFromBus("client");
        QDBusConnection::disconnectFromBus("service");
    }

    // Puts `standIn` on the bus at `objectPath` and every path below it, under the name `service`.
    void serve(QDBusVirtualObject& standIn, const QString& objectPath, const QString& service) {
        service_ =
            std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(bus_.address(), "service"));
        EXPECT_TRUE(service_->registerVirtualObject(objectPath, &standIn, QDBusConnection::SubPath));
        standIn.moveToThread(&serviceThread_); // after registering, so that the helpers it made move along
        serviceThread_.start();
        EXPECT_TRUE(service_->registerService(service));
    }

    [[nodiscard]] const QDBusConnection& client() const { return *client_; }

    TempDir dir_;

private:
    PrivateBus bus_{dir_};
    std::unique_ptr<QDBusConnection> client_;
    std::unique_ptr<QDBusConnection> service_;
    QThread serviceThread_;
};

} // namespace sorvane::testing
