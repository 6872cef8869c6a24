#include "app/model/DetachedLaunch.hpp"

#include <QProcess>
#include <QProcessEnvironment>

#include "core/ChildEnvironment.hpp"

namespace sorvane {

bool startDetached(const QString& program, const QStringList& arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const std::string& name : variablesForThisProcessOnly())
        environment.remove(QString::fromStdString(name));
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessEnvironment(environment);
    return process.startDetached();
}

bool openExternally(const QUrl& url) {
    return startDetached(QStringLiteral("xdg-open"), {QString::fromLatin1(url.toEncoded())});
}

} // namespace sorvane
