#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "cleanup/Trashing.hpp"

namespace sorvane {

// The desktop's shared Trash (freedesktop.org Trash specification), so file managers list, restore and
// empty what the clean-up trashed. An item on the home trash's mount goes to "<data home>/Trash"; an item
// on another mount goes to that mount's own trash (".Trash/<uid>", else ".Trash-<uid>" in its top folder).
// Nothing is ever copied across file systems: an item that no trash on its own mount can take stays put.
// The info file is created exclusively before the move, so two trashings never share a name and an
// interrupted one leaves at most an info file without its item.
class FreedesktopTrash final : public Trashing {
public:
    // The running user: $XDG_DATA_HOME when it is absolute, else "$HOME/.local/share"; the effective uid.
    FreedesktopTrash();
    // `dataHome` is the folder that holds (or will hold) the home trash "Trash"; `uid` names this user's
    // trash on other mounts.
    FreedesktopTrash(std::string dataHome, uid_t uid);

    using Trashing::trash;
    [[nodiscard]] std::expected<void, TrashError> trash(const ValidatedPath& item,
                                                        const Recheck& recheck) const override;

    [[nodiscard]] const std::string& dataHome() const { return dataHome_; }

    // The data folder of the running user, or empty when neither variable nor the user database names one.
    static std::string currentDataHome();
    // A path as the info file's "Path=" holds it: every byte but ASCII letters, digits, "-._~" and "/" as
    // "%XX".
    static std::string encodePath(std::string_view path);
    // The path an encoded "Path=" stands for; none when a "%" is not followed by two hexadecimal digits.
    static std::optional<std::string> decodePath(std::string_view encoded);
    // The name tried on the given attempt (1, 2, …): the name itself, then "photo.2.jpg", "notes.3"; cut
    // short where needed so that its info file's name still fits a file-name limit of 255 bytes.
    static std::string candidateName(std::string_view name, int attempt);

private:
    std::string dataHome_;
    uid_t uid_;
};

} // namespace sorvane
