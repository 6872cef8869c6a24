// What the display's OpenGL draws with, asked of the real program in this test's X server, where OpenGL is
// Mesa's llvmpipe; the scene-graph choice it settles, and the answer remembered for the next start.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <QByteArray>
#include <QtGlobal>

#include "app/shell/DirectRendering.hpp"
#include "app/shell/OpenGLRenderer.hpp"
#include "app/shell/SceneGraphChoice.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

using namespace std::chrono_literals;

// A variable of this process, and so of the programs it starts, set for a scope.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name), old_(qgetenv(name)) { qputenv(name, value); }
    ~ScopedVariable() { qputenv(name_, old_); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    QByteArray old_;
};

TEST(OpenGLRenderer, TheProgramNamesTheRasterizerAndTheWindowsThenDrawInSoftware) {
    const auto answered = askOpenGLRenderer(SORVANE_APP_PATH, 120s);
    ASSERT_TRUE(answered);
    ASSERT_TRUE(answered->renderer);
    EXPECT_NE(answered->renderer->find("llvmpipe"), std::string::npos) << *answered->renderer;
    // The same as this process gets for itself on the same display.
    EXPECT_EQ(answered, openGLRendererName());

    SceneGraphChoice choice;
    choice.hasRenderNode = true;
    // A virtual X server renders nothing directly, so even a graphics processor's driver would be asked.
    choice.hardwareDriver = true;
    choice.displayRendersDirectly = displayRendersDirectly();
    EXPECT_FALSE(choice.displayRendersDirectly);
    ASSERT_TRUE(choice.asksOpenGL());
    choice.openGL = answered;
    EXPECT_TRUE(choice.drawsInSoftware());
}

// A platform without OpenGL answers that it made no context; a program that cannot start or does not answer
// in time gives no answer at all.
TEST(OpenGLRenderer, NoContextIsAnAnswerAndNoAnswerIsNone) {
    {
        const ScopedVariable platform("QT_QPA_PLATFORM", "minimal");
        EXPECT_EQ(askOpenGLRenderer(SORVANE_APP_PATH, 120s), OpenGLAnswer{});
    }
    EXPECT_EQ(askOpenGLRenderer(SORVANE_APP_PATH, 1ms), std::nullopt);
    EXPECT_EQ(askOpenGLRenderer("/nonexistent/Sorvane", 120s), std::nullopt);
}

// The answer is asked once per graphics set-up: a later start reads it, a changed display asks again, and
// what is not an answer is not kept.
TEST(OpenGLRenderer, TheAnswerIsRememberedForTheSetUpItWasAskedOn) {
    const testing::TempDir dir;
    const std::filesystem::path file = dir / "cache/Sorvane/opengl-renderer";
    const OpenGLAnswer llvmpipe = OpenGLQuestion(SORVANE_APP_PATH, file).answer(true, 120s);
    ASSERT_TRUE(llvmpipe.renderer);
    ASSERT_TRUE(std::filesystem::exists(file));
    // Remembered: the program is not started again.
    EXPECT_EQ(OpenGLQuestion("/nonexistent/Sorvane", file).answer(true, 120s), llvmpipe);
    EXPECT_EQ(rememberedOpenGLAnswer(file, graphicsSetUp()), llvmpipe);
    {
        // Another display is another set-up; a program that does not answer draws in software this time
        // and leaves the answer of the first set-up alone.
        const ScopedVariable display("DISPLAY", ":99999");
        EXPECT_EQ(rememberedOpenGLAnswer(file, graphicsSetUp()), std::nullopt);
        EXPECT_EQ(OpenGLQuestion("/nonexistent/Sorvane", file).answer(true, 120s), OpenGLAnswer{});
    }
    EXPECT_EQ(rememberedOpenGLAnswer(file, graphicsSetUp()), llvmpipe);

    // A file in any other shape is asked again, and the answer replaces it.
    dir.write("cache/Sorvane/opengl-renderer", "half a line");
    EXPECT_EQ(rememberedOpenGLAnswer(file, graphicsSetUp()), std::nullopt);
    EXPECT_EQ(OpenGLQuestion(SORVANE_APP_PATH, file).answer(true, 120s), llvmpipe);
    EXPECT_EQ(rememberedOpenGLAnswer(file, graphicsSetUp()), llvmpipe);
}

// A start does not wait for the answer: not in yet, it draws in software this time, and the answer is kept
// once it comes.
TEST(OpenGLRenderer, AnAnswerThatComesLateIsRememberedForTheNextStart) {
    const testing::TempDir dir;
    const std::filesystem::path file = dir / "cache/Sorvane/opengl-renderer";
    EXPECT_EQ(OpenGLQuestion(SORVANE_APP_PATH, file).answer(true, 0ms), OpenGLAnswer{});
    const auto end = std::chrono::steady_clock::now() + 120s;
    while (!std::filesystem::exists(file) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(20ms);
    const auto remembered = rememberedOpenGLAnswer(file, graphicsSetUp());
    ASSERT_TRUE(remembered && remembered->renderer);
    EXPECT_NE(remembered->renderer->find("llvmpipe"), std::string::npos);
}

} // namespace
} // namespace sorvane
