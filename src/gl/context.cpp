/*
 * Opens the one application window with an OpenGL 2.1 context through GLFW, registers it in
 * Context::ms_context and loads the OpenGL entry points with GLEW. A GLFW error callback keeps the
 * library's last message in a file-local string, so that a failing constructor can throw
 * ContextError with that reason after undoing the window, GLFW and the registration. The
 * WithoutWindow constructor only registers, for a subclass that makes its own context current.
 * swapBuffers presents the frame and then polls events, which is what closeRequested relies on.
 */
#include "gl/context.h"

#include "bx/assert.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

namespace {

// Cleared before glfwInit, so an empty value after a failure means GLFW gave no reason.
std::string g_lastGlfwError;

void recordGlfwError(int, const char* description) {
    g_lastGlfwError = description ? description : "unknown error";
}

} // namespace

Context::Context(int width, int height, bool fullscreen) : m_window(nullptr) {
    // Registration comes first so that fail always has a registration to undo.
    BX_ASSERT(ms_context == 0, "An OpenGL context has already been opened.");
    ms_context = this;

    // A failure below leaves no usable window; undo what exists and say why
    // instead of going on into a crash.
    auto fail = [this](const std::string& what) {
        if (m_window) glfwDestroyWindow(m_window);
        glfwTerminate();
        ms_context = 0;
        throw ContextError(what);
    };

    g_lastGlfwError.clear();
    // Set before glfwInit so that a failing init is recorded too.
    glfwSetErrorCallback(recordGlfwError);
    if (!glfwInit())
        fail("cannot start the windowing system (" +
             (g_lastGlfwError.empty() ? std::string("no display available") : g_lastGlfwError) +
             ")");

    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
    glfwWindowHint(GLFW_RED_BITS, 8);
    glfwWindowHint(GLFW_GREEN_BITS, 8);
    glfwWindowHint(GLFW_BLUE_BITS, 8);
    glfwWindowHint(GLFW_ALPHA_BITS, 8);
    glfwWindowHint(GLFW_DEPTH_BITS, 8);
    glfwWindowHint(GLFW_STENCIL_BITS, 8);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);

    // A null monitor gives a plain window; the primary monitor makes it full screen at width x
    // height.
    GLFWmonitor* monitor = fullscreen ? glfwGetPrimaryMonitor() : nullptr;
    m_window = glfwCreateWindow(width, height, "Velk :: Tidewane", monitor, nullptr);
    if (!m_window)
        fail("cannot open a " + std::to_string(width) + "x" + std::to_string(height) +
             (fullscreen ? " full-screen display" : " window") + " with OpenGL 2.1 (" +
             g_lastGlfwError + ")");
    glfwMakeContextCurrent(m_window);
    // One swap per display refresh: a full-screen picture never tears, and
    // the frame loop is paced by the display where the driver paces swaps.
    glfwSwapInterval(1);

    // Needs the context made current just above, or it has no context to load entry points from.
    GLenum glew = glewInit();
    if (glew != GLEW_OK)
        fail(std::string("cannot load the OpenGL entry points (") +
             reinterpret_cast<const char*>(glewGetErrorString(glew)) + ")");
}

Context::Context(WithoutWindow) : m_window(nullptr) {
    BX_ASSERT(ms_context == 0, "An OpenGL context has already been opened.");
    ms_context = this;
}

Context::~Context() {
    // Only the registered context may be destroyed, and it unregisters itself so that another can
    // be opened.
    BX_ASSERT(ms_context == this, "The ms_context variable has been tampered with...");
    glfwTerminate();
    ms_context = 0;
}

void Context::swapBuffers() {
    glfwSwapBuffers(m_window);
    glfwPollEvents();
}

bool Context::closeRequested() const {
    return glfwWindowShouldClose(m_window) != 0;
}
