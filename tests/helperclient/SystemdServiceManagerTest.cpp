/*
 * Checks how the service manager turns the answers of systemctl and pkexec into statuses and
 * errors, with small shell scripts in their place. A test writes a script with tool(), hands its
 * path to manager(), makes a call and compares the result and, where it matters, the arguments the
 * script recorded. Scripts, canned texts and records share one temporary folder, so a second
 * tool() under the same name replaces the first. Some results also go through HelperClient, which
 * ties service statuses to those its callers see.
 */
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>

#include "helperclient/HelperClient.hpp"
#include "helperclient/SystemdServiceManager.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {

// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// ServiceError; inside the unnamed namespace below it would not be found.
void PrintTo(const ServiceError& error, std::ostream* out) {
    *out << error.description;
}

namespace {

// Stand-ins for systemctl and pkexec, which need a running systemd and a person to approve: each
// records its arguments, one per line, and answers as told.
class SystemdServiceManagerTest : public ::testing::Test {
protected:
    // The texts go to files that the script prints with cat, so quotes or percent signs in them
    // never reach the shell's parser. With exit code 3 the script's last line is "exit 3", after
    // both texts are out.
    std::string tool(const std::string& name, const std::string& stdoutText, const std::string& stderrText,
                     int exitCode) {
        const std::string out = dir.write(name + ".out", stdoutText);
        const std::string err = dir.write(name + ".err", stderrText);
        const std::string path =
            dir.write(name, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + dir / (name + ".args") + "'\ncat '" +
                                out + "'\ncat '" + err + "' >&2\nexit " + std::to_string(exitCode) + "\n");
        // The script is started by its own path, so it needs the execute bit.
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    }
    // Holds the latest run only, since the script's redirection truncates the record each time.
    std::string arguments(const std::string& name) { return testing::readFile(dir / (name + ".args")); }

    // Unless a test names a pkexec, a call that needs one fails to start it. The marker is the
    // temporary folder itself, which exists, so the manager takes the system as booted with
    // systemd.
    SystemdServiceManager manager(std::string systemctl, std::string pkexec = "/nonexistent/pkexec") {
        return SystemdServiceManager({.unit = "sorvane-helper.socket",
                                      .systemctl = std::move(systemctl),
                                      .pkexec = std::move(pkexec),
                                      .socketSwitch = dir / "helper-socket",
                                      .statusTimeout = std::chrono::seconds(10),
                                      .bootedMarker = dir.str()});
    }

    testing::TempDir dir;
};

TEST(SystemdServiceStatus, FromUnitStates) {
    struct Case {
        std::string_view load, file;
        ServiceStatus expected;
    };
    // Both states count. "enabled" gives enabled only with a loaded unit: beside "bad-setting" it
    // gives unknown. A mask, permanent or for this boot, reads as needing approval, and a file
    // state outside the known ones, such as "static" or an empty one, stays unknown.
    const std::vector<Case> cases{
        {"not-found", "", ServiceStatus::notFound},
        {"loaded", "enabled", ServiceStatus::enabled},
        {"loaded", "enabled-runtime", ServiceStatus::enabled},
        {"loaded", "disabled", ServiceStatus::notRegistered},
        {"loaded", "linked", ServiceStatus::notRegistered},
        {"masked", "masked", ServiceStatus::requiresApproval},
        {"loaded", "masked-runtime", ServiceStatus::requiresApproval},
        {"loaded", "static", ServiceStatus::unknown},
        {"loaded", "", ServiceStatus::unknown},
        {"bad-setting", "enabled", ServiceStatus::unknown},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SystemdServiceManager::statusFrom(c.load, c.file), c.expected) << c.load << "/" << c.file;
    }
}

TEST_F(SystemdServiceManagerTest, StatusAsksSystemctlWithoutRights) {
    auto systemd = manager(tool("systemctl", "LoadState=loaded\nUnitFileState=enabled\n", "", 0));
    EXPECT_EQ(systemd.status(), ServiceStatus::enabled);
    // The "--" ends the options, so the unit name after it cannot be read as one.
    EXPECT_EQ(arguments("systemctl"),
              "show\n--property=LoadState,UnitFileState\n--\nsorvane-helper.socket\n");

    auto missing = manager(tool("systemctl", "LoadState=not-found\nUnitFileState=\n", "", 0));
    EXPECT_EQ(HelperClient(std::make_shared<SystemdServiceManager>(std::move(missing)), {}).status(),
              HelperStatus::notInstalled());
}

TEST_F(SystemdServiceManagerTest, StatusThatCannotBeHadIsUnavailableWithTheReason) {
    const std::string reason = "Failed to connect to bus: No such file or directory";
    auto noBus = manager(tool("systemctl", "", reason + "\nmore\n", 1));
    // Only the first line of the error output becomes the reason; "more" is dropped.
    EXPECT_EQ(noBus.status().error(), ServiceError{reason});
    EXPECT_EQ(HelperClient::statusFrom(noBus.status()), HelperStatus::unavailable(reason));

    // With nothing on the error output the exit status is the reason. A program that cannot be
    // started at all is reported by its path and the system's error text.
    EXPECT_EQ(manager(tool("systemctl", "", "", 3)).status().error(),
              ServiceError{"systemctl exited with status 3"});
    EXPECT_EQ(manager(dir / "absent").status().error(),
              ServiceError{dir / "absent" + ": " + std::strerror(ENOENT)});
}

// A system not booted with systemd (a container, another init) cannot run the helper: nothing is asked of
// systemctl or pkexec, and the status says it cannot be turned on rather than that it is unknown.
TEST_F(SystemdServiceManagerTest, WithoutSystemdNothingIsAskedAndTheHelperIsUnsupported) {
    // Both scripts would succeed if run, so the missing .args files checked below prove that
    // neither was.
    SystemdServiceManager::Options options{.systemctl = tool("systemctl", "LoadState=loaded\n", "", 0),
                                           .pkexec = tool("pkexec", "", "", 0),
                                           .bootedMarker = dir / "no-such-folder"};
    SystemdServiceManager noSystemd(options);
    // Stops the test if there is a status, because error() may only be read when there is no
    // value.
    ASSERT_FALSE(noSystemd.status());
    EXPECT_EQ(noSystemd.status().error().cause, ServiceError::Cause::noServiceManager);
    EXPECT_EQ(HelperClient::statusFrom(noSystemd.status()).kind(), HelperStatus::Kind::unsupported);
    EXPECT_EQ(noSystemd.registerService().error().cause, ServiceError::Cause::noServiceManager);
    EXPECT_EQ(noSystemd.unregisterService().error().cause, ServiceError::Cause::noServiceManager);
    EXPECT_FALSE(std::filesystem::exists(dir / "systemctl.args"));
    EXPECT_FALSE(std::filesystem::exists(dir / "pkexec.args"));
    // A file where the folder should be is no sign of systemd either.
    dir.write("marker", "");
    options.bootedMarker = dir / "marker";
    EXPECT_EQ(SystemdServiceManager(options).status().error().cause, ServiceError::Cause::noServiceManager);
}

TEST_F(SystemdServiceManagerTest, RegistrationChangesRunAsAdministratorWithFixedArguments) {
    // No script is written under this name, so success below shows that registering does not start
    // systemctl itself.
    const std::string systemctl = dir / "systemctl";
    auto approved = manager(systemctl, tool("pkexec", "", "", 0));
    EXPECT_TRUE(approved.registerService());
    EXPECT_EQ(arguments("pkexec"), dir / "helper-socket" + "\nenable\n");
    EXPECT_TRUE(approved.unregisterService());
    EXPECT_EQ(arguments("pkexec"), dir / "helper-socket" + "\ndisable\n");

    // pkexec's own codes come first: 126 means dismissed, and 127 not obtained unless the error
    // output says more. Other codes are taken as those of the program it ran, so 1 passes on its
    // message and 4, with no text, gives "systemctl exited with status 4".
    const std::vector<std::pair<std::pair<int, std::string>, std::string>> refusals{
        {{126, ""}, "The administrator approval was dismissed."},
        {{127, ""}, "The administrator approval could not be obtained."},
        {{127, "Error executing command as another user: Not authorized\n"},
         "Error executing command as another user: Not authorized"},
        {{1, "Failed to enable unit: Unit file sorvane-helper.socket does not exist.\n"},
         "Failed to enable unit: Unit file sorvane-helper.socket does not exist."},
        {{4, ""}, "systemctl exited with status 4"},
    };
    for (const auto& [answer, description] : refusals) {
        auto refused = manager(systemctl, tool("pkexec", "", answer.second, answer.first));
        EXPECT_EQ(refused.registerService().error(), ServiceError{description});
    }
    EXPECT_EQ(manager(systemctl).unregisterService().error(),
              ServiceError{"/nonexistent/pkexec: " + std::string(std::strerror(ENOENT))});
}

} // namespace
} // namespace sorvane
