#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace sorvane {

// Starts a program the application leaves running on its own (a settings program, the desktop's opener),
// found on the search path, with the environment the user gave the application rather than what it set
// for its own use. False when it could not be started.
bool startDetached(const QString& program, const QStringList& arguments);

// Opens an address (a web page, a local folder) with the desktop's opener, xdg-open.
bool openExternally(const QUrl& url);

} // namespace sorvane
