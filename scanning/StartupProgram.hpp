#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/FileContents.hpp"
#include "scanning/KeyFile.hpp"

namespace sorvane::StartupProgram {

// Whether the program a startup item starts is there. Only `absent` makes an item broken, and broken
// items are removed: what cannot be examined from here is `unknown`, and an item that names no program of
// its own (a unit that only orders others, an entry the desktop starts over D-Bus) is `none`; neither is
// ever absent.
enum class Presence { present, absent, unknown, none };

struct Judgement {
    // The program as found (a bare name resolved through the search path), or the word as written.
    std::string program;
    Presence presence = Presence::absent;
};

// Whether a folder of this name holds links that enable units: "*.wants", "*.requires", "*.upholds".
bool isEnablingFolder(std::string_view name);

// A program path as written: a relative one cannot be examined from here.
Presence presenceOf(const std::string& program);

// The judgement of an autostart entry's "Exec=". An entry with "DBusActivatable=true" is started over the
// bus, so a missing "Exec=" program proves nothing.
Judgement ofAutostart(const KeyFile& entry, const std::vector<std::string>& searchPath);

// The judgement of a systemd unit read with its drop-ins (in the order systemd applies them). Each "Exec…="
// key keeps its own list, which an empty assignment clears. Absent when a program the unit needs to do its
// work is missing: any of "ExecStart=", those of "ExecCondition=", "ExecStartPre=" and "ExecStartPost="
// whose failure is not ignored ("-"), and, for a unit that starts nothing, its stop commands. A missing
// reload or stop command of a unit whose program runs does not make it broken. The program shown is the
// first start command (or the first stop command). Bare names are looked for in `searchPath` and where
// systemd looks. "%h" stands for `home` when given (a user's unit); any other specifier, a variable, an
// escape or a relative path makes the program unknown.
Judgement ofUnit(const std::vector<KeyFile>& unitAndDropIns, const std::vector<std::string>& searchPath,
                 const std::optional<std::string>& home = std::nullopt);

// The unit at `unitPath` followed by its drop-ins, each read as systemd reads it (continued lines, repeated
// sections): the "*.conf" files of "NAME.d" in each of `dropInFolders`, a name in a later folder
// overriding the same name in an earlier one, applied by name.
// Files that cannot be read are left out; none when the unit itself cannot be read. Each file is opened
// once without blocking and read only if it is a regular file; `unitLink` says whether a link at
// `unitPath` is read through (a caller that resolved the path itself refuses one).
std::optional<std::vector<KeyFile>> readUnit(const std::string& unitPath, const std::string& name,
                                             const std::vector<std::string>& dropInFolders,
                                             FinalLink unitLink = FinalLink::follow);

} // namespace sorvane::StartupProgram
