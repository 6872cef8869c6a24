#pragma once

#include <QString>
#include <QUrl>

namespace sorvane {

class AppModel;

// Shows an item, or the Trash, in the file manager, and opens an address with the desktop's opener; when
// nothing on this desktop can, the model's alert says what is missing. Each returns at once.
void showInFileManager(AppModel& model, const QString& path);
void showTrashInFileManager(AppModel& model);
void openAddress(AppModel& model, const QUrl& url);

} // namespace sorvane
