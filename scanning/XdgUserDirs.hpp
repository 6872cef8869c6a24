#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sorvane {

// The user's folder for a key of the desktop's "user-dirs.dirs" file ("VIDEOS", "PICTURES") as written in
// `configHome`/user-dirs.dirs ($HOME/.config when `configHome` is empty), "$HOME" expanded. Nothing when the
// file or the key is missing, the value is not a path, or it is the home folder itself (the desktop's way
// of turning a folder off).
std::optional<std::string> xdgUserDir(const std::string& home, std::string_view key,
                                      const std::string& configHome = {});

} // namespace sorvane
