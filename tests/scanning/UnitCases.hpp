/*
 * Builds a table of complete unit texts around two program paths, each with the verdict expected
 * for it. Units that are fine come first and broken ones after the blank line, often as a pair
 * that differs in one detail.
 */
#pragma once

#include <string>
#include <vector>

namespace sorvane::testing {

// Service units as administrators write them, each with whether it is broken: `present` is a program that
// is there, `gone` one that is not. The startup scanner and the helper must judge every one alike.
struct UnitCase {
    std::string what;
    // In these literals a doubled backslash is one in the unit, and directly before a line end it
    // continues the line.
    std::string text;
    // A missing reload or stop program does not break a unit that has a start command, but a
    // oneshot's only stop command does.
    bool broken;
};

// Both paths go into the text unquoted, so they should be absolute and free of spaces and of
// characters that units treat specially.
inline std::vector<UnitCase> unitCases(const std::string& present, const std::string& gone) {
    // A leading minus excuses a missing ExecStartPre but not a missing ExecStart. In the escaped
    // backslash case the line ends there, so the empty ExecStart= that follows clears the missing
    // command; read as a continuation, it would be swallowed and the unit judged broken.
    return {
        {"a command continued on the next line", "[Service]\nExecStart=\\\n    " + present + " --flag\n", false},
        {"comments inside a continued line", "[Service]\nExecStart=\\\n# the program\n; below\n  " + present + "\n",
         false},
        {"a second [Service] section", "[Service]\nType=simple\n[Install]\nWantedBy=multi-user.target\n"
                                       "[Service]\nExecStart=" + present + "\n", false},
        {"a oneshot with only a stop command",
         "[Service]\nType=oneshot\nRemainAfterExit=yes\nExecStop=" + present + "\n", false},
        {"a oneshot with no command", "[Service]\nType=oneshot\nRemainAfterExit=yes\n", false},
        {"no [Service] section", "[Unit]\nDescription=Only a name\n", false},
        {"a missing start step whose failure is ignored",
         "[Service]\nExecStartPre=-" + gone + "\nExecStart=" + present + "\n", false},
        {"a missing reload or stop command", "[Service]\nExecStart=" + present + "\nExecReload=" + gone +
                                                  " -HUP\nExecStop=" + gone + "\n", false},
        {"prefixes", "[Service]\nExecStart=@:+" + present + " name --flag\n", false},
        {"an escape in the program", "[Service]\nExecStart=/opt/my\\x20tool/run\n", false},
        {"a continued line ending in an escaped backslash",
         "[Service]\nExecStart=" + gone + " \\\\\nExecStart=\nExecStart=" + present + "\n", false},

        {"a missing program", "[Service]\nExecStart=" + gone + " --flag\n", true},
        {"a missing program on a continued line", "[Service]\nExecStart=\\\n  " + gone + " --flag\n", true},
        {"a missing program in a second [Service] section",
         "[Service]\nType=oneshot\n[Unit]\nDescription=x\n[Service]\nExecStart=" + gone + "\n", true},
        {"a oneshot whose only stop command is missing",
         "[Service]\nType=oneshot\nRemainAfterExit=yes\nExecStop=" + gone + "\n", true},
        {"a missing start step", "[Service]\nExecStartPre=" + gone + "\nExecStart=" + present + "\n", true},
        {"a oneshot's second command missing",
         "[Service]\nType=oneshot\nExecStart=" + present + "\nExecStart=" + gone + "\n", true},
        {"a second command after a semicolon missing",
         "[Service]\nType=oneshot\nExecStart=" + present + " a ; " + gone + " b\n", true},
        {"a missing program whose failure is ignored", "[Service]\nExecStart=-" + gone + "\n", true},
    };
}

} // namespace sorvane::testing
