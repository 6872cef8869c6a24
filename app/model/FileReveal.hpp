#pragma once

#include <functional>

#include <QString>

namespace sorvane {

// Shows the file selected in the desktop's file manager (the freedesktop FileManager1 service); when no
// file manager answers, opens the folder that holds it. Returns at once: the answer comes later, and
// `failed` is called, on this thread, when neither way showed anything.
void revealInFileManager(const QString& path, std::function<void()> failed = {});

// Shows the user's freedesktop Trash in the file manager ("trash:///"); when no file manager answers,
// opens the folder of the trashed files, "Trash/files" in the data folder. Returns at once; `failed` as
// above.
void openTrashInFileManager(std::function<void()> failed = {});

} // namespace sorvane
