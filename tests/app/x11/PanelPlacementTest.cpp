// Where the menu-bar panel opens on a real X display: the program itself, started with "--panel" (cold) or
// asked for its panel by a second start (while running), in an X server of the test's own, with no window
// manager and under one that places windows itself. The panel's frame is read from the server, not from Qt.

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include "tests/support/PrivateBus.hpp"
#include "tests/support/TempDir.hpp"
#include "tests/support/XServer.hpp"

namespace sorvane::testing {
namespace {

using namespace std::chrono_literals;

constexpr int screenWidth = 1600;
constexpr int screenHeight = 1000;
constexpr int panelWidth = 344;

// A program run with an environment of its own; ended (and waited for) with the object.
class Child {
public:
    Child(const std::vector<std::string>& command, const std::map<std::string, std::string>& environment) {
        pid_ = ::fork();
        if (pid_ != 0) return;
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> arguments;
        for (const auto& argument : command) arguments.push_back(const_cast<char*>(argument.c_str()));
        arguments.push_back(nullptr);
        ::execvp(arguments[0], arguments.data());
        std::_Exit(127);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        if (pid_ <= 0 || exited_) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    // Its exit status once it has ended within `limit`.
    std::optional<int> exitStatus(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(20ms);
        }
        return std::nullopt;
    }

private:
    pid_t pid_ = -1;
    bool exited_ = false;
};

struct Frame {
    int x = 0, y = 0, width = 0, height = 0;
};

// What the X server shows, asked over a connection of the test's own.
class Display {
public:
    explicit Display(const std::string& name) : connection_(xcb_connect(name.c_str(), nullptr)) {
        if (xcb_connection_has_error(connection_) == 0)
            root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    ~Display() { xcb_disconnect(connection_); }
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    [[nodiscard]] bool connected() const { return root_ != 0; }

    // Whether a window manager has announced itself on the root window.
    [[nodiscard]] bool hasWindowManager() const {
        const xcb_atom_t check = atom("_NET_SUPPORTING_WM_CHECK");
        auto* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, root_, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
        const bool found = reply != nullptr && xcb_get_property_value_length(reply) > 0;
        std::free(reply);
        return found;
    }

    // The outermost window on screen that holds a viewable client `width` wide, as the root sees it: the
    // window manager's frame where there is one.
    [[nodiscard]] std::optional<Frame> frameOfClient(int width) const { return search(root_, width); }

    // What is on screen, for a failure to show: each top-level window's place and size.
    [[nodiscard]] std::string topLevels() const {
        std::string listed;
        for (const xcb_window_t top : children(root_)) {
            const auto frame = frameOf(top);
            if (frame && viewable(top))
                listed += std::to_string(frame->width) + "x" + std::to_string(frame->height) + "+" +
                          std::to_string(frame->x) + "+" + std::to_string(frame->y) + " ";
        }
        return listed;
    }

private:
    [[nodiscard]] xcb_atom_t atom(const char* name) const {
        auto* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 1, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t found = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        std::free(reply);
        return found;
    }
    [[nodiscard]] bool viewable(xcb_window_t window) const {
        auto* reply = xcb_get_window_attributes_reply(
            connection_, xcb_get_window_attributes(connection_, window), nullptr);
        const bool shown = reply != nullptr && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(reply);
        return shown;
    }
    [[nodiscard]] std::optional<Frame> frameOf(xcb_window_t window) const {
        auto* geometry = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
        auto* place = xcb_translate_coordinates_reply(
            connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr);
        std::optional<Frame> frame;
        if (geometry && place) frame = Frame{place->dst_x, place->dst_y, geometry->width, geometry->height};
        std::free(geometry);
        std::free(place);
        return frame;
    }
    [[nodiscard]] bool holdsClient(xcb_window_t window, int width) const {
        if (!viewable(window)) return false;
        if (const auto frame = frameOf(window); frame && frame->width == width) return true;
        for (const xcb_window_t child : children(window)) {
            if (holdsClient(child, width)) return true;
        }
        return false;
    }
    [[nodiscard]] std::vector<xcb_window_t> children(xcb_window_t window) const {
        std::vector<xcb_window_t> list;
        auto* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr);
        if (!tree) return list;
        const xcb_window_t* first = xcb_query_tree_children(tree);
        list.assign(first, first + xcb_query_tree_children_length(tree));
        std::free(tree);
        return list;
    }
    [[nodiscard]] std::optional<Frame> search(xcb_window_t parent, int width) const {
        for (const xcb_window_t top : children(parent)) {
            if (holdsClient(top, width)) return frameOf(top);
        }
        return std::nullopt;
    }

    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
};

class PanelPlacementTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        std::string error;
        auto started =
            XServer::start(error, std::to_string(screenWidth) + "x" + std::to_string(screenHeight) + "x24");
        ASSERT_TRUE(started) << error;
        server_.emplace(std::move(*started));
        display_ = std::make_unique<Display>(server_->display());
        ASSERT_TRUE(display_->connected());
        ASSERT_TRUE(bus_.running());
        for (const char* folder : {".config", ".local/share", ".cache", ".local/state", "runtime"})
            home_.dir(folder);
        ::chmod((home_ / "runtime").c_str(), 0700);
        environment_ = {{"HOME", home_.str()},
                        {"XDG_CONFIG_HOME", home_ / ".config"},
                        {"XDG_DATA_HOME", home_ / ".local/share"},
                        {"XDG_CACHE_HOME", home_ / ".cache"},
                        {"XDG_STATE_HOME", home_ / ".local/state"},
                        {"XDG_RUNTIME_DIR", home_ / "runtime"},
                        {"DISPLAY", server_->display()},
                        {"DBUS_SESSION_BUS_ADDRESS", bus_.address().toStdString()},
                        {"QT_QPA_PLATFORM", "xcb"},
                        {"QT_QUICK_BACKEND", "software"}};
        if (GetParam()) {
            windowManager_ =
                std::make_unique<Child>(std::vector<std::string>{"openbox", "--sm-disable"}, environment_);
            ASSERT_TRUE(waitFor([&] { return display_->hasWindowManager(); }, 20s))
                << "openbox did not start";
        }
    }

    std::unique_ptr<Child> start(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), {std::string(SORVANE_APP_PATH), std::string("-snapshot")});
        return std::make_unique<Child>(arguments, environment_);
    }

    static bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (condition()) return true;
            std::this_thread::sleep_for(50ms);
        }
        return condition();
    }

    // The panel's frame once it has been on screen for a while: a window manager that moves windows after
    // they map has done so by then.
    std::optional<Frame> settledPanel() const {
        if (!waitFor([&] { return display_->frameOfClient(panelWidth).has_value(); }, 60s))
            return std::nullopt;
        std::this_thread::sleep_for(1s);
        return display_->frameOfClient(panelWidth);
    }

    static void expectTopRight(const Frame& frame) {
        EXPECT_LE(frame.x + frame.width, screenWidth) << "past the right edge at x " << frame.x;
        EXPECT_GE(frame.x + frame.width, screenWidth - 24) << "not at the right edge: x " << frame.x;
        EXPECT_GE(frame.y, 0);
        EXPECT_LE(frame.y, 24) << "not at the top";
    }

    TempDir home_;
    PrivateBus bus_{home_};
    std::optional<XServer> server_;
    std::unique_ptr<Display> display_;
    std::map<std::string, std::string> environment_;
    std::unique_ptr<Child> windowManager_;
};

TEST_P(PanelPlacementTest, PanelOpensAtTheTopRightWhenStartedWithIt) {
    const auto program = start({"--panel"});
    const auto frame = settledPanel();
    ASSERT_TRUE(frame) << "no panel window";
    expectTopRight(*frame);
}

// Under a window manager the windows are resized just after they map, which crashed the running program
// when the rows of the panel, or the home's glance cards, had just been made again.
TEST_P(PanelPlacementTest, PanelOpensAtTheTopRightWhenARunningProgramIsAskedForIt) {
    const auto program = start({});
    ASSERT_TRUE(waitFor([&] { return display_->frameOfClient(1200).has_value(); }, 60s)) << "no main window";
    const auto second = start({"--panel"});
    EXPECT_EQ(second->exitStatus(60s), 0) << "the second start did not hand over";
    const auto frame = settledPanel();
    EXPECT_FALSE(program->exitStatus(100ms)) << "the running program ended";
    ASSERT_TRUE(frame) << "no panel window among " << display_->topLevels();
    expectTopRight(*frame);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, PanelPlacementTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Openbox" : "NoWindowManager";
                         });

} // namespace
} // namespace sorvane::testing
