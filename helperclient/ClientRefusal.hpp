#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace sorvane {

// Why the helper turns this program away whatever it asks and however the helper is set up: how the
// program was started or how it runs now. Switching the helper off and on again changes none of it.
struct ClientRefusal {
    enum class Reason {
        otherUserNamespace, // started in a sandbox with a user namespace of its own
        dumpable,           // other processes of its user may read and trace it
        traced,             // a debugger or tracer is attached
        loaderVariable      // started with a variable that makes it load code from elsewhere
    };
    Reason reason = Reason::traced;
    // The variable's name, for `loaderVariable`.
    std::string variable;

    // What the helper would find of the process whose /proc folder this is, judged as the helper judges
    // it; none when it would let it through on these grounds.
    static std::optional<ClientRefusal> of(const std::filesystem::path& process);

    friend bool operator==(const ClientRefusal&, const ClientRefusal&) = default;
};

} // namespace sorvane
