#pragma once

#include <QString>

namespace sorvane {

// Shows the file selected in the desktop's file manager (the freedesktop FileManager1 service); when no
// file manager answers, opens the folder that holds it. Returns at once: the answer comes later.
void revealInFileManager(const QString& path);

// Shows the user's freedesktop Trash in the file manager ("trash:///"); when no file manager answers,
// opens the folder of the trashed files, "Trash/files" in the data folder. Returns at once.
void openTrashInFileManager();

} // namespace sorvane
