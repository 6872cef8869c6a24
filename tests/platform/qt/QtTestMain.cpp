#include <QCoreApplication>
#include <gtest/gtest.h>

// Qt's D-Bus and image layers expect an application object to exist.
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
