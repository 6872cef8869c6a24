#pragma once

#include <string>

namespace sorvane {

// What a file is by its first bytes: an ELF program (AppImages are ELF files too) or a script starting
// with "#!". The execute bit alone says nothing: documents copied from other systems often carry it.
enum class ProgramContent {
    program,
    notProgram,
    // It could not be read without changing its access time (another user's file, where the kernel
    // refuses O_NOATIME), or not at all. The access time is the application's last use, so it stays unread.
    unknown,
};

[[nodiscard]] ProgramContent programContent(const std::string& path);

} // namespace sorvane
