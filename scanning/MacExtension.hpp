#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/RawEnum.hpp"

namespace sorvane {

// An extension of the system: one registered with the plug-in registry, a desktop shell extension, or a
// plug-in in a Library or file-manager plug-in folder.
struct MacExtension {
    // In the order the extensions screen groups them; the raw texts name its localisation keys.
    enum class Kind {
        safari,
        finder,
        share,
        quickLook,
        widget,
        other,
        preferencePane,
        spotlight,
        internetPlugin
    };
    // `fixed`: the registry cannot switch it (a Library plug-in bundle, or a file provider).
    enum class State { on, off, fixed };
    // The tool that switches an `on` or `off` extension.
    enum class Switcher { pluginRegistry, shellExtensions };

    std::string identifier; // the registry's bundle identifier, or the bundle's file name
    std::string name;
    std::string path;
    std::optional<std::string> parentApp; // the application bundle that contains it
    Kind kind = Kind::other;
    State state = State::fixed; // the one field the screen's model changes, after a successful switch
    Switcher switcher = Switcher::pluginRegistry;

    [[nodiscard]] std::string id() const { return identifier + "|" + path; }

    // A standalone plug-in bundle of the user's own Library: the only kind the screen offers to move to the
    // Trash.
    [[nodiscard]] bool isRemovable(std::string_view home) const;

    // The user's plug-in folder that directly holds this standalone plug-in, the only place it may be
    // trashed from: a Library plug-in folder of `home`, or a file-manager plug-in folder of the user's data
    // folder `dataHome`. None for anything else, and for a path with "." or ".." in it.
    [[nodiscard]] std::optional<std::string> pluginFolder(std::string_view home, std::string_view dataHome) const;

    friend bool operator==(const MacExtension&, const MacExtension&) = default;
};

template <> struct EnumTraits<MacExtension::Kind> {
    static constexpr std::array<std::string_view, 9> names{"safari",         "finder",    "share",
                                                           "quickLook",      "widget",    "other",
                                                           "preferencePane", "spotlight", "internetPlugin"};
};

template <> struct EnumTraits<MacExtension::State> {
    static constexpr std::array<std::string_view, 3> names{"on", "off", "fixed"};
};

} // namespace sorvane
