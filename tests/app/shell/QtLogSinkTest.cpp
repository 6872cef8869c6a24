/*
 * Writes log lines through qtLogSink while a Qt message handler of the test's own collects what
 * arrives, then compares category, level and text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QLoggingCategory>
#include <QtGlobal>

#include "app/shell/QtLogSink.hpp"

namespace sorvane {
namespace {

struct Captured {
    QtMsgType type;
    std::string category;
    std::string text;
};

std::vector<Captured>& captured() {
    static std::vector<Captured> lines;
    return lines;
}

void capture(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    // Qt may leave the category null, and a std::string cannot be built from that.
    captured().push_back({type, context.category ? context.category : "", text.toStdString()});
}

TEST(QtLogSink, LinesKeepTheirCategoryLevelAndTextVerbatim) {
    captured().clear();
    QLoggingCategory::setFilterRules(QStringLiteral("state.debug=true\nquiet.debug=false"));
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    setLogSink(&qtLogSink);

    // The percent signs would be lost or read as arguments if the text were used as a format
    // string.
    logDebug("state", "clean: idle --start--> running %s %n");
    writeLog(LogLevel::warning, "rules", "rules disabled");
    logDebug("quiet", "not shown");
    writeLog(LogLevel::error, "state", "failed");

    // The sink, handler and filter rules are global, so they are reset before an ASSERT can leave
    // the test.
    setLogSink(nullptr);
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());

    ASSERT_EQ(captured().size(), 3U);
    EXPECT_EQ(captured()[0].type, QtDebugMsg);
    EXPECT_EQ(captured()[0].category, "state");
    EXPECT_EQ(captured()[0].text, "clean: idle --start--> running %s %n");
    EXPECT_EQ(captured()[1].type, QtWarningMsg);
    EXPECT_EQ(captured()[1].category, "rules");
    EXPECT_EQ(captured()[2].type, QtCriticalMsg);
    EXPECT_EQ(captured()[2].category, "state");
}

} // namespace
} // namespace sorvane
