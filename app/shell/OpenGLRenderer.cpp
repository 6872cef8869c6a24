/*
 * Finds the name of the renderer behind OpenGL by running a copy of the program that prints it,
 * and keeps that name in a two-line file: the graphics set-up first, the answer second.
 * OpenGLQuestion compares the file with the present set-up and, when they differ, asks in a
 * detached thread that shares a mutex-guarded state with answer(). Three outcomes stay apart up to
 * that point: a name, an answer without a name (no context), and no answer at all, which is not
 * written to the file.
 */
#include "app/shell/OpenGLRenderer.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include "core/AtomicFile.hpp"
#include "core/Subprocess.hpp"

namespace sorvane {

namespace {

constexpr std::string_view rendererPrefix = "renderer ";
constexpr std::string_view noContext = "no context";

// Exit status of a copy that made no context, as opposed to one that failed in some other way.
constexpr int exitNoContext = 3;

std::string oneLine(std::string text) {
    std::ranges::replace(text, '\n', ' ');
    return text;
}

} // namespace

OpenGLAnswer openGLRendererName() {
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!context.create() || !context.makeCurrent(&surface)) return {};
    const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    OpenGLAnswer answer;
    // The string belongs to the OpenGL implementation, so it is copied while the context is
    // current. A null or empty name leaves the answer as if no context had been made.
    if (name && *name) answer.renderer = oneLine(name);
    context.doneCurrent();
    return answer;
}

int printOpenGLRenderer() {
    const OpenGLAnswer answer = openGLRendererName();
    if (!answer.renderer) return exitNoContext;
    std::printf("%s\n", answer.renderer->c_str());
    return EXIT_SUCCESS;
}

std::optional<OpenGLAnswer> askOpenGLRenderer(const std::filesystem::path& executable,
                                              std::chrono::milliseconds limit) {
    const auto ran = runSubprocess(executable.string(), {std::string(openGLRendererArgument)},
                                   {.timeout = limit, .input = std::nullopt});
    if (!ran || ran->timedOut) return std::nullopt;
    // Checked before the general failure test: this status is a real answer that may be
    // remembered, while other non-zero statuses count as none.
    if (ran->exitCode == exitNoContext) return OpenGLAnswer{};
    std::string name = ran->output.substr(0, ran->output.find('\n'));
    if (ran->exitCode != 0 || name.empty()) return std::nullopt;
    return OpenGLAnswer{std::move(name)};
}

bool rasterizesOnProcessor(std::string_view renderer) {
    std::string lower(renderer);
    // tolower is undefined for most negative values, hence the unsigned char parameter.
    std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // Mesa's rasterizers, and the one Windows gives a Linux guest without a graphics device. A hardware
    // driver built on LLVM names it too, so "llvm" alone says nothing.
    constexpr std::array cpuRasterizers{"llvmpipe", "softpipe", "software rasterizer", "swrast",
                                        "basic render driver"};
    return std::ranges::any_of(cpuRasterizers,
                               [&](std::string_view name) { return lower.find(name) != std::string::npos; });
}

namespace {

// "renderD128=i915" for each render device, sorted.
std::vector<std::string> renderDevices() {
    std::error_code error;
    std::vector<std::string> devices;
    // With the error code, an absent folder yields no entries instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with("renderD")) continue;
        std::error_code noDriver;
        // The link's last part is the driver, so a target ending in drivers/i915 gives "i915"; an
        // unreadable link leaves the name empty, as in "renderD128=".
        const auto driver = std::filesystem::read_symlink("/sys/class/drm/" + name + "/device/driver", noDriver);
        devices.push_back(name + "=" + driver.filename().string());
    }
    // Directory order is unspecified; sorting keeps the set-up text equal from one start to the
    // next.
    std::ranges::sort(devices);
    return devices;
}

} // namespace

bool isHardwareDriver(std::string_view kernelDriver) {
    // Intel, AMD, NVIDIA (its own driver and nouveau), and the graphics processors of ARM systems.
    constexpr std::array<std::string_view, 16> drivers{
        "i915",    "xe",   "amdgpu",  "radeon", "nouveau", "nvidia", "msm",   "panfrost",
        "panthor", "lima", "etnaviv", "vc4",    "v3d",     "asahi",  "tegra", "powervr"};
    return std::ranges::find(drivers, kernelDriver) != drivers.end();
}

std::vector<std::string> renderDeviceDrivers() {
    std::vector<std::string> drivers;
    for (const auto& device : renderDevices()) drivers.push_back(device.substr(device.find('=') + 1));
    return drivers;
}

std::string graphicsSetUp() {
    std::string setUp;
    std::error_code error;
    for (const auto& device : renderDevices()) setUp += device + " ";
    for (const char* variable : {"QT_QPA_PLATFORM", "XDG_SESSION_TYPE", "WAYLAND_DISPLAY", "DISPLAY"}) {
        const char* value = std::getenv(variable);
        setUp += std::string(variable) + "=" + (value ? value : "") + " ";
    }
    // Mesa's drivers, and the vendor libraries another maker's driver adds beside them.
    std::vector<std::filesystem::path> driverFolders = {"/usr/lib/dri", "/usr/lib64/dri",
                                                        "/usr/share/glvnd/egl_vendor.d",
                                                        "/usr/share/glvnd/glx_vendor.d"};
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib", error)) {
        if (entry.path().filename().string().find("-linux-") != std::string::npos)
            driverFolders.push_back(entry.path() / "dri");
    }
    std::ranges::sort(driverFolders);
    for (const auto& folder : driverFolders) {
        std::error_code missing;
        const auto changed = std::filesystem::last_write_time(folder, missing);
        if (missing) continue;
        // A folder's time changes when files in it are added, removed or renamed, so installing a
        // driver there alters the set-up and makes a remembered answer stale.
        const auto since1970 = std::chrono::file_clock::to_sys(changed).time_since_epoch();
        setUp += folder.string() + "@" + std::to_string(std::chrono::nanoseconds(since1970).count()) + " ";
    }
    // An environment value may hold a line break, which would split the first line of the
    // remembered file and keep it from matching.
    return oneLine(setUp);
}

std::optional<OpenGLAnswer> rememberedOpenGLAnswer(const std::filesystem::path& file, std::string_view setUp) {
    if (file.empty()) return std::nullopt;
    std::ifstream in(file);
    std::string rememberedSetUp, answer;
    if (!std::getline(in, rememberedSetUp) || !std::getline(in, answer) || rememberedSetUp != setUp)
        return std::nullopt;
    if (answer == noContext) return OpenGLAnswer{};
    // The prefix keeps a renderer that is itself called "no context" apart from the missing
    // context; a prefix with nothing after it is no answer.
    if (answer.starts_with(rendererPrefix) && answer.size() > rendererPrefix.size())
        return OpenGLAnswer{answer.substr(rendererPrefix.size())};
    return std::nullopt;
}

void rememberOpenGLAnswer(const std::filesystem::path& file, std::string_view setUp, const OpenGLAnswer& answer) {
    if (file.empty()) return;
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    const std::string said = answer.renderer ? std::string(rendererPrefix) + oneLine(*answer.renderer)
                                             : std::string(noContext);
    (void)writeFileAtomically(file, oneLine(std::string(setUp)) + "\n" + said + "\n");
}

// Shared by the question and the thread that asks, which may outlive it: a start that did not wait for the
// answer leaves the thread to remember it.
struct OpenGLQuestion::Asking {
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    // Still empty once done is true when the copy failed or ran out of time.
    std::optional<OpenGLAnswer> asked;
    bool rememberWhenDone = false;
};

OpenGLQuestion::OpenGLQuestion(std::filesystem::path executable, std::filesystem::path file)
    : file_(std::move(file)), setUp_(graphicsSetUp()), remembered_(rememberedOpenGLAnswer(file_, setUp_)) {
    if (remembered_) return;
    asking_ = std::make_shared<Asking>();
    // The detached thread may outlive this object, so it owns copies of the file path and set-up
    // and a share of the state, and does not touch the object itself.
    std::thread([asking = asking_, executable = std::move(executable), file = file_, setUp = setUp_] {
        // A loaded machine starts the copy slowly; past this, no answer counts.
        const std::optional<OpenGLAnswer> asked = askOpenGLRenderer(executable, std::chrono::seconds(5));
        // Taken only after the question, so answer() can lock and time its own wait while the copy
        // runs.
        const std::scoped_lock lock(asking->mutex);
        asking->asked = asked;
        asking->done = true;
        if (asking->rememberWhenDone && asked) rememberOpenGLAnswer(file, setUp, *asked);
        asking->answered.notify_all();
    }).detach();
}

OpenGLQuestion::~OpenGLQuestion() = default;

OpenGLAnswer OpenGLQuestion::answer(bool remember, std::chrono::milliseconds wait) {
    // asking_ is null in this case, so this must come before the lock.
    if (remembered_) return *remembered_;
    std::unique_lock lock(asking_->mutex);
    // The predicate covers an answer that came before the call, as well as spurious wake-ups.
    if (!asking_->answered.wait_for(lock, wait, [&] { return asking_->done; })) {
        // The lock is held again after a timed-out wait, so the thread has not yet read this flag
        // and will save the answer itself when it comes.
        asking_->rememberWhenDone = remember;
        return {};
    }
    if (!asking_->asked) return {};
    if (remember) rememberOpenGLAnswer(file_, setUp_, *asking_->asked);
    return *asking_->asked;
}

} // namespace sorvane
