#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sorvane {

// A trash folder keeps each item in "files" and, under the item's name with ".trashinfo" added, its
// record in "info", side by side. Pure: touches no file.
struct TrashLayout {
    // "<trash>/info/<name>.trashinfo" of the item "<trash>/files/<name>"; none for a path elsewhere.
    [[nodiscard]] static std::optional<std::string> recordOf(std::string_view item);
    // "<trash>/files/<name>" of the record "<trash>/info/<name>.trashinfo"; none for any other path.
    [[nodiscard]] static std::optional<std::string> itemOf(std::string_view record);
};

} // namespace sorvane
