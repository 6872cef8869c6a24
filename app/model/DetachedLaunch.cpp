#include "app/model/DetachedLaunch.hpp"

#include <memory>

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include "core/ChildEnvironment.hpp"

namespace sorvane {
namespace {

QProcessEnvironment userEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const std::string& name : variablesForThisProcessOnly())
        environment.remove(QString::fromStdString(name));
    return environment;
}

// Without a desktop, xdg-open waits for the program it started: an end this late is that program's, and
// says nothing about the opening.
constexpr qint64 openingMilliseconds = 10'000;

} // namespace

bool startDetached(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessEnvironment(userEnvironment());
    return process.startDetached();
}

void openExternally(const QUrl& url, std::function<void()> failed) {
    // Never deleted while it runs: a program it started outlives this one.
    auto* opener = new QProcess;
    opener->setProgram(QStringLiteral("xdg-open"));
    opener->setArguments({QString::fromLatin1(url.toEncoded())});
    opener->setProcessEnvironment(userEnvironment());
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setStandardOutputFile(QProcess::nullDevice());
    // Its reason (gio's "no default application", xdg-open's "no method available") goes to the log.
    opener->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    const auto fail = [failed = std::move(failed)] {
        if (failed) failed();
    };
    QObject::connect(opener, &QProcess::errorOccurred, opener, [opener, fail](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        fail();
        opener->deleteLater();
    });
    QObject::connect(opener, &QProcess::finished, opener,
                     [opener, fail, started](int code, QProcess::ExitStatus status) {
                         if ((status != QProcess::NormalExit || code != 0) &&
                             started->elapsed() < openingMilliseconds)
                             fail();
                         opener->deleteLater();
                     });
    opener->start();
}

} // namespace sorvane
