/*
 * Tests the decision whether a process may be served as a client, from its executable, owner,
 * mappings and credentials to its hold on the connection and who wrote the request. Some tests
 * judge live processes through /proc, either this one or a forked child; others give literal /proc
 * texts to the parsers, for forms a live process does not show on demand. A forked client is
 * judged while it runs, then killed and reaped before its verdict is examined, so a failed
 * expectation leaves no process behind. The last tests cover option parsing and label syntax,
 * which share nothing with the process checks.
 */
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <sstream>
#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "core/LaunchLabel.hpp"
#include "helper/ClientCheck.hpp"
#include "helper/HelperOptions.hpp"
#include "tests/support/OwnTableThread.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

// Follows the kernel's link to the running file, so the result does not depend on argv[0] or the
// working directory.
std::string ownExecutable() {
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

uid_t ownerOf(const std::string& path) {
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status.st_uid;
}

// Allows one executable and one owner, with no administrators' group, and reads the real /proc.
ClientCheck checkFor(std::string executable, uid_t owner) {
    return ClientCheck({{std::move(executable)}, {owner}, std::nullopt, "/proc"});
}

TEST(ClientCheckTest, AdmitsOnlyAnAllowedUntracedExecutableOfATrustedOwner) {
    const auto self = ownExecutable();
    // Counted in ticks since boot, like the start time in /proc, so the two can be compared. Taken
    // now, it is not earlier than this process's start.
    const auto now = ClientCheck::bootTicks();
    // The test runs without loader overrides, so its own process passes whole, mappings included,
    // when the libraries it maps share its owner (root, or the build's owner beside root-owned ones).
    const uid_t owner = ownerOf(self);
    ClientCheck trusting({{self}, {owner, 0}, std::nullopt, "/proc"});
    EXPECT_TRUE(trusting.admit(::getpid(), now).has_value()) << trusting.admit(::getpid(), now).error();
    EXPECT_FALSE(checkFor("/usr/bin/Sorvane", owner).admit(::getpid(), now).has_value());
    EXPECT_FALSE(checkFor(self, owner + 1).admit(::getpid(), now).has_value());
    // A connection accepted before this process started cannot be this process's.
    EXPECT_FALSE(trusting.admit(::getpid(), 0).has_value());
    // Zero is no process's id; the kernel reports it for a peer that has no id in the reader's pid
    // namespace.
    EXPECT_FALSE(trusting.admit(0, now).has_value());
}

#ifdef SORVANE_APP_PATH
// The application as it runs: QML loaded and its engine compiling code into memory of its own. The
// check must admit it as it is, and see the engine's code for what it is.
TEST(ClientCheckTest, AdmitsTheRunningApplicationWithItsCompiledQml) {
    const std::string program = SORVANE_APP_PATH;
    const uid_t owner = ownerOf(program);
    testing::TempDir home;
    const pid_t app = ::fork();
    if (app == 0) {
        const std::string homeVariable = "HOME=" + home.str();
        const std::string config = "XDG_CONFIG_HOME=" + home.str() + "/.config";
        char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
        // The environment is written out in full, so no loader variable of the test's own
        // surroundings reaches the application and gets it refused. The array holds bare pointers,
        // so the two strings above must live until execve.
        char* const envp[] = {
            const_cast<char*>(homeVariable.c_str()),        const_cast<char*>(config.c_str()),
            const_cast<char*>("QT_QPA_PLATFORM=offscreen"), const_cast<char*>("QT_QUICK_BACKEND=software"),
            const_cast<char*>("PATH=/usr/bin:/bin"),        nullptr};
        ::execve(program.c_str(), argv, envp);
        ::_exit(127);
    }
    const std::string maps = "/proc/" + std::to_string(app) + "/maps";
    bool compiled = false;
    // 300 looks, 50 ms apart, make up the 15 s named in the message below. A maps file that is
    // missing or does not show the mapping yet only means another look.
    for (int i = 0; i < 300 && !compiled; ++i) {
        std::ifstream in(maps);
        std::stringstream text;
        text << in.rdbuf();
        compiled = text.str().find(ClientCheck::qmlCodeMapping) != std::string::npos;
        if (!compiled) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The verdict is taken before the kill, because the process's /proc entries no longer describe
    // a running program afterwards.
    const auto admitted =
        ClientCheck({{program}, {owner, 0}, std::nullopt, "/proc"}).admit(app, ClientCheck::bootTicks());
    ::kill(app, SIGKILL);
    ::waitpid(app, nullptr, 0);
    EXPECT_TRUE(compiled) << "the QML engine compiled nothing within 15 s";
    EXPECT_TRUE(admitted.has_value()) << admitted.error();
}
#endif

// A client that binds a file of its own over a root-owned library path, in a user and mount namespace of
// its own, and maps it as code: the path names the root-owned file, the mapping is the client's. In a
// user namespace of its own without the bind, the namespace alone refuses it: its user may trace it
// there, whatever it says of itself. In the helper's namespace the same client is admitted.
TEST(ClientCheckTest, RefusesAFileOfTheClientsBoundOverARootOwnedPathAndAnotherUserNamespace) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make the two files' owners";
    testing::TempDir temp;
    // The client drops to nobody before it opens the library, so others need the execute bit to
    // pass through this folder.
    std::filesystem::permissions(temp.path(), std::filesystem::perms::owner_all |
                                                  std::filesystem::perms::group_exec |
                                                  std::filesystem::perms::others_exec);
    constexpr uid_t nobody = 65534;
    const std::string library = temp.file("libsystem.so.1", 8192, '\x90');
    // Only this file is given to nobody; the other stays root's because root created it. Both are
    // 8192 bytes, the length the client maps.
    const std::string own = temp.file("libmine.so", 8192, '\xcc');
    ::chmod(library.c_str(), 0755);
    ::chmod(own.c_str(), 0755);
    ::chown(own.c_str(), nobody, nobody);
    const std::string self = ownExecutable();

    enum class Setting { own, namespaced, bound };
    for (const auto setting : {Setting::own, Setting::namespaced, Setting::bound}) {
        const bool bound = setting == Setting::bound;
        SCOPED_TRACE(bound                            ? "bound over"
                     : setting == Setting::namespaced ? "another user namespace"
                                                      : "the root-owned file itself");
        // The pipe orders the two processes: the parent's read waits for the client's one-letter
        // report. A client that dies silently closes the last write end, so the read returns
        // nothing, the answer stays 0 and the test fails at the check for 'y'.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t client = ::fork();
        if (client == 0) {
            ::close(ready[0]);
            // 'y' means the client is set up and may go on, 's' that the system does not permit
            // the namespace or mount, which skips the test, and 'n' any other failure, which fails
            // it. After 's' or 'n' the child exits at once.
            const auto report = [&](char answer) {
                (void)::write(ready[1], &answer, 1);
                if (answer != 'y') ::_exit(1);
            };
            // The group must change first: once the user is nobody, the process may no longer
            // change its group.
            if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) report('n');
            if (setting != Setting::own) {
                if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) report('s');
                // The kernel takes a group map from an unprivileged process only after setgroups
                // is denied, so this comes before gid_map. Each temporary stream closes at the end
                // of its statement, which puts the writes in order.
                std::ofstream("/proc/self/setgroups") << "deny";
                // The fields are the id inside, the id outside and the count: "0 65534 1" makes
                // the outer nobody user 0 within the namespace.
                std::ofstream("/proc/self/uid_map") << "0 " << nobody << " 1";
                std::ofstream("/proc/self/gid_map") << "0 " << nobody << " 1";
            }
            if (bound) {
                // The whole mount tree is made private first, so the bind stays in this namespace.
                // The parent still finds root's file under the same path.
                if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                    ::mount(own.c_str(), library.c_str(), nullptr, MS_BIND, nullptr) != 0)
                    report('s');
            }
            // All three settings open the same path; only after the bind does it lead to the
            // client's own file. PROT_EXEC puts the file among the executable mappings the check
            // examines.
            const int fd = ::open(library.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || ::mmap(nullptr, 8192, PROT_READ | PROT_EXEC, MAP_PRIVATE, fd, 0) == MAP_FAILED)
                report('n');
            // As the application is: its user's other processes may not trace it.
            ::prctl(PR_SET_DUMPABLE, 0);
            // Reported last, so the parent judges a client whose mapping and dumpable flag are
            // already in place. The pause then keeps it alive until it is killed.
            report('y');
            ::pause();
            ::_exit(0);
        }
        ::close(ready[1]);
        char answer = 0;
        (void)::read(ready[0], &answer, 1);
        ::close(ready[0]);
        // The optional tells whether the check ran at all, the expected inside it what the check
        // said. It is dereferenced only after the answer is known to be 'y'.
        std::optional<std::expected<unsigned long long, std::string>> admitted;
        if (answer == 'y')
            admitted = ClientCheck({{self}, {ownerOf(self), 0}, std::nullopt, "/proc"})
                           .admit(client, ClientCheck::bootTicks());
        ::kill(client, SIGKILL);
        ::waitpid(client, nullptr, 0);
        // This ends the whole test, not just one round. The setting without a namespace comes
        // first in the list, so it has been judged by then.
        if (answer == 's') GTEST_SKIP() << "user namespaces cannot be made here";
        ASSERT_EQ(answer, 'y');
        if (setting != Setting::own) {
            ASSERT_FALSE(admitted->has_value());
            // The reason matters, not just the refusal: the bound client is in another user
            // namespace too, so only an error naming the library shows that its mapping was
            // noticed.
            EXPECT_NE(admitted->error().find(bound ? "libsystem.so.1" : "another user namespace"),
                      std::string::npos)
                << admitted->error();
        } else {
            EXPECT_TRUE(admitted->has_value()) << admitted->error();
        }
    }
}

TEST(ClientCheckTest, AdmitsRootAndTheAdministratorsGroupOnly) {
    // The group is 27 here. The braces below give process, user, primary group and further groups,
    // so user 1000 passes with 27 in either place. No executable is listed, which shows that
    // credentials are judged apart from the program.
    const ClientCheck check({{}, {0}, gid_t{27}, "/proc"});
    EXPECT_TRUE(check.credentials({1, 0, 0, {}}).has_value());
    EXPECT_TRUE(check.credentials({1, 1000, 27, {}}).has_value());
    EXPECT_TRUE(check.credentials({1, 1000, 1000, {4, 27}}).has_value());
    const auto stranger = check.credentials({1, 65534, 65534, {65534}});
    ASSERT_FALSE(stranger.has_value());
    EXPECT_NE(stranger.error().find("administrators' group"), std::string::npos);
    // With no group configured, membership counts for nothing: user 1000 is refused even with 27
    // in both places.
    EXPECT_FALSE(ClientCheck({{}, {0}, std::nullopt, "/proc"}).credentials({1, 1000, 27, {27}}).has_value());
}

TEST(ClientCheckTest, ReadsLoaderOverridesMappingsAndDescriptorFlags) {
    using namespace std::string_literals;
    // The s suffix keeps the embedded zeros that separate entries; a plain literal would end after
    // HOME=/h and never reach LD_PRELOAD.
    EXPECT_EQ(ClientCheck::loaderOverrideIn("HOME=/h\0LD_PRELOAD=/tmp/x.so\0"s), "LD_PRELOAD");
    EXPECT_EQ(ClientCheck::loaderOverrideIn("QML2_IMPORT_PATH=/tmp/q"s), "QML2_IMPORT_PATH");
    // An empty value overrides nothing, and a name must match from the start of its entry, so
    // MY_LD_PRELOAD does not count.
    EXPECT_EQ(ClientCheck::loaderOverrideIn("LD_PRELOAD=\0MY_LD_PRELOAD=/x\0PATH=/bin\0"s), std::nullopt);

    EXPECT_EQ(ClientCheck::loaderOverrideIn("QT_QPA_PLATFORM_PLUGIN_PATH=/home/u/p\0"s),
              "QT_QPA_PLATFORM_PLUGIN_PATH");
    // What the theme plug-in and the network code load beyond Qt's own plug-ins.
    for (const char* variable : {"GTK_MODULES", "GTK3_MODULES", "GTK_PATH", "GIO_EXTRA_MODULES",
                                 "GDK_PIXBUF_MODULE_FILE", "OPENSSL_CONF", "VK_DRIVER_FILES"})
        EXPECT_EQ(ClientCheck::loaderOverrideIn("PATH=/bin\0"s + variable + "=gail:/home/u/x\0"), variable);
    // The desktop's own modules, by name.
    EXPECT_EQ(ClientCheck::loaderOverrideIn("GTK_MODULES=gail:atk-bridge\0GTK3_MODULES=xapp-gtk3-module\0"s),
              std::nullopt);
    // A name that only picks one of the installed plug-ins changes no code.
    EXPECT_EQ(ClientCheck::loaderOverrideIn("QT_QPA_PLATFORM=offscreen\0QT_QPA_PLATFORMTHEME=gtk3\0"s),
              std::nullopt);

    const std::string maps = "55d0-55d1 r--p 00000000 fd:01 12 /usr/bin/Sorvane\n"
                             "55d1-55d2 r-xp 00001000 fd:01 12 /usr/bin/Sorvane\n"
                             "7f00-7f01 r-xp 00000000 fd:01 40 /tmp/evil lib.so (deleted)\n"
                             "7f01-7f02 rwxp 00000000 00:00 0 \n"
                             "7f02-7f03 r-xp 00000000 fd:01 41 /usr/lib/libc.so.6\n"
                             "7f03-7f04 r-xp 00002000 fd:01 41 /usr/lib/libc.so.6\n"
                             "7f04-7f05 r-xp 00000000 00:01 2048 /memfd:JITCode:QtQml (deleted)\n"
                             "7ffd-7ffe r-xp 00000000 00:00 0 [vdso]\n"
                             // A program loaded at a fixed low address: maps pads, map_files does not.
                             "00400000-00401000 r-xp 00000000 fd:01 50 /usr/bin/fixed\n";
    using Mapping = ClientCheck::Mapping;
    // Nine lines give six mappings. The read-only line and the vdso are left out, and the second
    // libc range is dropped because its device and inode were already listed. Anonymous executable
    // memory stays, with an empty path, and a path keeps its spaces and its "(deleted)" ending.
    // Device numbers are read as hexadecimal.
    EXPECT_EQ(ClientCheck::executableMappingsIn(maps),
              (std::vector<Mapping>{{"55d1-55d2", makedev(0xfd, 1), 12, "/usr/bin/Sorvane"},
                                    {"7f00-7f01", makedev(0xfd, 1), 40, "/tmp/evil lib.so (deleted)"},
                                    {"7f01-7f02", 0, 0, ""},
                                    {"7f02-7f03", makedev(0xfd, 1), 41, "/usr/lib/libc.so.6"},
                                    {"7f04-7f05", makedev(0, 1), 2048, "/memfd:JITCode:QtQml (deleted)"},
                                    {"400000-401000", makedev(0xfd, 1), 50, "/usr/bin/fixed"}}));

    // The digits are octal, as in the literal. Without a flags line the result is no value rather
    // than 0, which would pass for a descriptor with no flags set.
    EXPECT_EQ(ClientCheck::flagsFrom("pos:\t0\nflags:\t02000002\nmnt_id:\t9\n"), 02000002UL);
    EXPECT_EQ(ClientCheck::flagsFrom("pos:\t0\nmnt_id:\t9\n"), std::nullopt);
}

// The inode number identifies a socket whatever descriptor refers to it, and /proc shows the same
// number in a descriptor's link.
ino_t inodeOf(int fd) {
    struct stat status {};
    ::fstat(fd, &status);
    return status.st_ino;
}

TEST(ClientCheckTest, TheClientMustHoldTheConnectionOnlyCloseOnExec) {
    const ClientCheck check({{}, {0}, std::nullopt, "/proc"});
    int closing[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, closing), 0);
    EXPECT_TRUE(check.holdsConnection(::getpid(), inodeOf(closing[1])).has_value());
    EXPECT_FALSE(check.holdsConnection(::getpid() + 100000, inodeOf(closing[1])).has_value());
    int other[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, other), 0);
    // Read before the close, since a closed descriptor can no longer be asked. The two ends have
    // different inodes, so other[0] staying open does not count as holding this one.
    const ino_t gone = inodeOf(other[1]);
    ::close(other[1]);
    const auto released = check.holdsConnection(::getpid(), gone);
    ASSERT_FALSE(released.has_value());
    EXPECT_EQ(released.error(), "the client no longer holds the connection");

    int inherited[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, inherited), 0);
    // This socket was opened just now, but without close-on-exec. The check goes by that flag
    // alone: such a descriptor could have come through an exec, so it is refused as if it had.
    const auto before = check.holdsConnection(::getpid(), inodeOf(inherited[1]));
    ASSERT_FALSE(before.has_value());
    EXPECT_EQ(before.error(), "the connection was opened before the program started");

    // Past its time for reading the tables, the check refuses rather than judge on part of them.
    const ClientCheck hurried({{}, {0}, std::nullopt, "/proc", true, std::chrono::milliseconds(0)});
    // The same descriptor passed above, so only the limit of 0 ms can explain this refusal.
    const auto late = hurried.holdsConnection(::getpid(), inodeOf(closing[1]));
    ASSERT_FALSE(late.has_value());
    EXPECT_EQ(late.error(), "the client's descriptors could not all be read within 0 ms");
    for (const int fd : {closing[0], closing[1], other[0], inherited[0], inherited[1]}) ::close(fd);
}

// A thread made without sharing its creator's descriptor table keeps a copy of the connection that is not
// close-on-exec in its own table: every task's table is read, not only the first thread's.
TEST(ClientCheckTest, ReadsTheDescriptorTableOfEveryTask) {
    const ClientCheck check({{}, {0}, std::nullopt, "/proc"});
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    struct Shared {
        int fd;
        // 0 until the thread has its duplicate, 1 while the check may read its table, 2 once the
        // thread may end. Setting 1 only after the dup makes sure the check has something to find.
        std::atomic<int> stage{0};
    } shared{pair[1]};
    testing::OwnTableThread thread(
        [](void* argument) {
            auto& shared = *static_cast<Shared*>(argument);
            ::syscall(SYS_dup, shared.fd); // without close-on-exec, in this thread's table alone
            shared.stage = 1;
            const timespec pause{0, 1'000'000};
            while (shared.stage != 2) ::syscall(SYS_nanosleep, &pause, nullptr);
        },
        &shared);
    ASSERT_TRUE(thread.made());
    while (shared.stage != 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto verdict = check.holdsConnection(::getpid(), inodeOf(pair[1]));
    // The thread is released and joined before the verdict is asserted: a failed ASSERT returns at
    // once, and the thread would go on using a struct on this stack.
    shared.stage = 2;
    // The thread's table and the duplicate in it go with the thread, so the last check finds only
    // the close-on-exec descriptor.
    thread.join();
    ASSERT_FALSE(verdict.has_value());
    EXPECT_EQ(verdict.error(), "the connection was opened before the program started");
    // The creator's own table was never changed.
    EXPECT_TRUE(check.holdsConnection(::getpid(), inodeOf(pair[1])).has_value());
    ::close(pair[0]);
    ::close(pair[1]);
}

TEST(ClientCheckTest, EveryByteOfTheRequestMustBeWrittenByTheClient) {
    struct Case {
        std::set<pid_t> writers;
        std::optional<std::string> refusal;
    };
    // An empty set passes, as nobody but the client is known to have written. With 42 and 43 the
    // message names 43, the one that is not the client. 0 stands for bytes without a sender and
    // has its own message, even beside 42.
    const std::vector<Case> cases{
        {{}, std::nullopt},
        {{42}, std::nullopt},
        {{42, 43}, "the request was written by process 43, not by the client"},
        {{7}, "the request was written by process 7, not by the client"},
        {{0, 42}, "part of the request came with no record of its writer"},
    };
    for (const auto& c : cases) {
        const auto verdict = ClientCheck::writtenBy(42, c.writers);
        EXPECT_EQ(verdict.has_value(), !c.refusal);
        // Reading the error of an admitted verdict would be undefined, so the texts are compared
        // only when there is a refusal on both sides.
        if (!verdict && c.refusal) {
            EXPECT_EQ(verdict.error(), *c.refusal);
        }
    }
}

TEST(ClientCheckTest, ReadsStartTimeAndTracerFromProcTexts) {
    // The process name itself holds spaces and parentheses, so fields can be counted only from the
    // last closing one. The start time is the 20th field after it, 987654; counting from the first
    // closing one would land two fields early, on 1.
    const std::string stat =
        "42 (odd ) name (x)) S 1 42 42 0 -1 4194560 100 0 0 0 1 2 0 0 20 0 1 0 987654 1000 10";
    EXPECT_EQ(ClientCheck::startTimeFrom(stat), 987654ULL);
    EXPECT_FALSE(ClientCheck::startTimeFrom("42 (short) S 1").has_value());
    EXPECT_EQ(ClientCheck::tracerFrom("Name:\tx\nState:\tS\nTracerPid:\t1234\nUid:\t0\n"), 1234);
    // 0 means that nobody traces the process. A text without the line gives no value instead, so
    // the two are not confused.
    EXPECT_EQ(ClientCheck::tracerFrom("Name:\tx\nTracerPid:\t0\n"), 0);
    EXPECT_FALSE(ClientCheck::tracerFrom("Name:\tx\n").has_value());
}

TEST(HelperOptionsTest, TestSettingsNeedTestModeAndTestModeNeedsToRunWithoutRoot) {
    HelperOptions defaults;
    defaults.signingTeam = "TEAM";
    defaults.allowedClients = {"/usr/bin/Sorvane"};
    // The user id is an argument, so the rules for root can be tried without being root. What the
    // arguments leave unset keeps its value from the defaults.
    const auto parse = [&](std::vector<std::string_view> arguments, uid_t euid) {
        return HelperOptions::parse(arguments, euid, defaults);
    };
    EXPECT_FALSE(parse({"--test-mode"}, 0).has_value());
    EXPECT_FALSE(parse({"--system-root", "/tmp/x"}, 1000).has_value());
    EXPECT_FALSE(parse({"--allow-client", "/tmp/evil"}, 0).has_value());
    EXPECT_FALSE(parse({"--socket"}, 0).has_value());

    // The socket path is no test setting: root may give it without test mode, and the default
    // client list stays.
    const auto installed = parse({"--socket", "/run/x.sock"}, 0);
    ASSERT_TRUE(installed.has_value());
    EXPECT_EQ(installed->socketPath, "/run/x.sock");
    EXPECT_EQ(installed->allowedClients, std::vector<std::string>{"/usr/bin/Sorvane"});

    const auto test = parse(
        {"--test-mode", "--allow-client", "/t/exe", "--idle-limit-ms", "250", "--signing-team", ""}, 1000);
    ASSERT_TRUE(test.has_value());
    // The given client replaces the default list instead of joining it, so /usr/bin/Sorvane is no
    // longer allowed here.
    EXPECT_EQ(test->allowedClients, std::vector<std::string>{"/t/exe"});
    EXPECT_EQ(test->idleLimit, std::chrono::milliseconds(250));
    EXPECT_EQ(test->signingTeam, "");
    EXPECT_FALSE(parse({"--test-mode", "--idle-limit-ms", "-5"}, 1000).has_value());
}

TEST(LaunchLabelTest, AcceptsOnlyPlainLabels) {
    EXPECT_TRUE(isValidLabel("org.example.Agent_2-x"));
    EXPECT_TRUE(isValidLabel(std::string(200, 'a')));
    // 200 characters are the most: 201 fail. A dot may separate parts but neither lead nor be
    // doubled, and a dash may not lead. The last label ends in a two-byte UTF-8 letter, which
    // shows that letters beyond ASCII are refused.
    for (const std::string& label :
         {std::string(), std::string(201, 'a'), std::string(".hidden"), std::string("-flag"),
          std::string("a..b"), std::string("a b"), std::string("a/b"), std::string("caf\xC3\xA9")}) {
        EXPECT_FALSE(isValidLabel(label)) << label;
    }
}

} // namespace
} // namespace sorvane
