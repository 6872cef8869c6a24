#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/FileContents.hpp"
#include "scanning/KeyFile.hpp"

namespace sorvane::StartupProgram {

// Whether the program a startup item starts is there. Only `absent` makes an item broken, and broken
// items are removed: what cannot be examined from here is `unknown`, never absent.
enum class Presence { present, absent, unknown };

struct Judgement {
    // The program as found (a bare name resolved through the search path), or the word as written.
    std::string program;
    Presence presence = Presence::absent;
};

// A program path as written: a relative one cannot be examined from here.
Presence presenceOf(const std::string& program);

// The judgement of an autostart entry's "Exec=".
Judgement ofAutostart(const KeyFile& entry, const std::vector<std::string>& searchPath);

// The judgement of a systemd unit read with its drop-ins (in the order systemd applies them): its last
// "ExecStart=" list counts. "%h" stands for `home` when given (a user's unit); any other specifier, a
// variable or a shell word makes the program unknown.
Judgement ofUnit(const std::vector<KeyFile>& unitAndDropIns, const std::vector<std::string>& searchPath,
                 const std::optional<std::string>& home = std::nullopt);

// The unit at `unitPath` followed by its drop-ins: the "*.conf" files of "NAME.d" in each of
// `dropInFolders`, a name in a later folder overriding the same name in an earlier one, applied by name.
// Files that cannot be read are left out; none when the unit itself cannot be read. Each file is opened
// once without blocking and read only if it is a regular file; `unitLink` says whether a link at
// `unitPath` is read through (a caller that resolved the path itself refuses one).
std::optional<std::vector<KeyFile>> readUnit(const std::string& unitPath, const std::string& name,
                                             const std::vector<std::string>& dropInFolders,
                                             FinalLink unitLink = FinalLink::follow);

} // namespace sorvane::StartupProgram
