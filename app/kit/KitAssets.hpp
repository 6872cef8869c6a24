#pragma once

#include <QString>

namespace sorvane {

// Folders of the kit's files that the build copies beside the program: "fonts" (the typeface's ".ttf"
// files) and "symbols" (one folder per icon weight). The first of "resources" beside the executable and
// the installed "../share/sorvane" that holds the folder; empty when neither does.
[[nodiscard]] QString kitAssetFolder(const QString& name);

} // namespace sorvane
