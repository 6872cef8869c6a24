#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ByteCount.hpp"
#include "core/FileIdentity.hpp"
#include "core/RawEnum.hpp"
#include "scanning/ProgramFolderContents.hpp"

namespace sorvane {

// A file or folder an application left in the user's Library folder; `path` is its identity.
struct Leftover {
    // `exact` entries were found by the bundle identifier and start ticked; `possible` ones only by the
    // application's name, so they start unticked.
    enum class Match { exact, possible };
    // `data` is found by name in the data folders; `programFolder` is the folder around the application's
    // program when it holds more than the program's install (always possible); `startup` is an autostart
    // entry or user unit that starts the application's program.
    enum class Kind { data, programFolder, startup };

    std::string path;
    std::string location; // the Library folder it was found in, e.g. "Caches"
    ByteCount size{};
    Match match = Match::exact;
    Kind kind = Kind::data;
    // What `path` was when it was found; at removal it must still be that file or folder.
    std::optional<FileIdentity> identity{};
    // A program folder: what in it is the user's (the first few named, relative, and all counted), what
    // other applications' entries name in it and the file systems mounted in it ("." for itself). A data
    // leftover in a folder the user sees: what it holds, named the same way. Any folder: what it held when
    // found.
    std::vector<std::string> userFiles{};
    std::int64_t userFileCount = 0;
    std::vector<std::string> otherPrograms{};
    std::vector<std::string> mountPoints{};
    std::optional<std::uint64_t> fingerprint{};
    // A program folder: what in it looks like the user's own by name or kind, the entries (desktop entries,
    // autostart entries, user units) that start or name something in it, and what it holds.
    std::vector<UsersThing> usersThings{};
    std::vector<std::string> keptBy{};
    std::optional<FolderContents> contents{};
    // A startup item: the links that enable a unit, which go before its file, and the user unit stopped
    // before anything of it goes.
    std::vector<std::string> links{};
    std::vector<std::optional<FileIdentity>> linkIdentities{}; // one per link
    std::string unit{};

    friend bool operator==(const Leftover&, const Leftover&) = default;
};

template <> struct EnumTraits<Leftover::Match> {
    static constexpr std::array<std::string_view, 2> names{"exact", "possible"};
};

} // namespace sorvane
