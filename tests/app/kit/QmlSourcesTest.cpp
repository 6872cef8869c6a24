#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace sorvane {
namespace {

// QtQuick.Controls brings types named like the kit's own (`Color`, `ProgressBar`) and, imported without a
// qualifier, can shadow them whatever the order of the imports: `Color.ink` then reads as undefined. So
// the module's files import it with one (`import QtQuick.Controls as Controls`).
TEST(QmlSources, ImportQtQuickControlsOnlyWithAQualifier) {
    const QString source = qEnvironmentVariable("SORVANE_SOURCE_DIR");
    ASSERT_FALSE(source.isEmpty());
    const QRegularExpression unqualified(
        QStringLiteral(R"(^\s*import\s+QtQuick\.Controls(\.\w+)*\s*(\d+\.\d+)?\s*$)"),
        QRegularExpression::MultilineOption);
    int files = 0;
    QDirIterator it(source + QStringLiteral("/app"), {QStringLiteral("*.qml")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        EXPECT_FALSE(unqualified.match(text).hasMatch()) << QFileInfo(file).fileName().toStdString();
        ++files;
    }
    EXPECT_GT(files, 0);
}

} // namespace
} // namespace sorvane
