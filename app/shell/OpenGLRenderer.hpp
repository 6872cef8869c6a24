#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane {

// What the display's OpenGL draws with, asked of a short-lived copy of the program so that the driver it
// loads (for a software rasterizer, tens of megabytes) does not stay in the application, and remembered
// for the graphics set-up it was asked on, so that later starts do not wait for it.

// The argument that makes the program print the renderer's name and end.
inline constexpr std::string_view openGLRendererArgument = "--opengl-renderer";

// What OpenGL answered: its renderer's name, nothing when it made no context.
struct OpenGLAnswer {
    std::optional<std::string> renderer;
    friend bool operator==(const OpenGLAnswer&, const OpenGLAnswer&) = default;
};

// In a process with a QGuiApplication: what this process's OpenGL answers.
[[nodiscard]] OpenGLAnswer openGLRendererName();

// In the copy so started: prints the answer's name and returns the program's exit status.
[[nodiscard]] int printOpenGLRenderer();

// Runs `executable` with the argument above: its answer, nothing when it could not start, crashed or had not
// answered within `limit`.
[[nodiscard]] std::optional<OpenGLAnswer> askOpenGLRenderer(const std::filesystem::path& executable,
                                                            std::chrono::milliseconds limit);

// Whether the renderer so named rasterizes on the processor rather than on a graphics device.
[[nodiscard]] bool rasterizesOnProcessor(std::string_view renderer);

// Whether a render device's kernel driver is a graphics processor's own, whose OpenGL draws on that processor
// wherever the display renders directly. Virtual machines' devices (virtio-gpu, vmwgfx, qxl) may or may not
// draw in 3D, and the kernel's software devices (vkms, vgem) never do: those say nothing without asking
// OpenGL.
[[nodiscard]] bool isHardwareDriver(std::string_view kernelDriver);

// The kernel driver of each render device, in device order; empty where the system does not say.
[[nodiscard]] std::vector<std::string> renderDeviceDrivers();

// What an answer holds for: each render device with its kernel driver, the display the program draws on,
// and when the user-space drivers were last installed. One line.
[[nodiscard]] std::string graphicsSetUp();

// The answer remembered in `file` for `setUp`; nothing when none is, or one for another set-up.
[[nodiscard]] std::optional<OpenGLAnswer> rememberedOpenGLAnswer(const std::filesystem::path& file,
                                                                 std::string_view setUp);
// Keeps `answer` in `file` for `setUp`, creating its folder; a failure only means asking again next time.
void rememberOpenGLAnswer(const std::filesystem::path& file, std::string_view setUp, const OpenGLAnswer& answer);

// The question as the program asks it at start: the answer remembered in `file`, else a copy of `executable`
// asked in the background while the program starts. An empty `file` remembers nothing.
class OpenGLQuestion {
public:
    OpenGLQuestion(std::filesystem::path executable, std::filesystem::path file);
    ~OpenGLQuestion();
    OpenGLQuestion(const OpenGLQuestion&) = delete;
    OpenGLQuestion& operator=(const OpenGLQuestion&) = delete;

    // The answer, waited for at most `wait`; asked once. No answer counts as OpenGL that cannot draw, this
    // time only: it is not remembered. A new answer is remembered unless `remember` is false, also one that
    // comes after `wait`, for the next start.
    [[nodiscard]] OpenGLAnswer answer(bool remember, std::chrono::milliseconds wait);

private:
    struct Asking;

    std::filesystem::path file_;
    std::string setUp_;
    std::optional<OpenGLAnswer> remembered_;
    std::shared_ptr<Asking> asking_;
};

} // namespace sorvane
