#pragma once

#include <functional>

#include <QString>
#include <QStringList>
#include <QUrl>

namespace sorvane {

// Starts a program the application leaves running on its own (a settings program, the desktop's opener),
// found on the search path, with the environment the user gave the application rather than what it set
// for its own use. False when it could not be started.
bool startDetached(const QString& program, const QStringList& arguments);

// Opens an address (a web page, a local folder) with the desktop's opener, xdg-open. Returns at once;
// `failed` is called later, on this thread, when there is no opener or it found no program for the
// address (xdg-open and gio end with an error then).
void openExternally(const QUrl& url, std::function<void()> failed = {});

} // namespace sorvane
