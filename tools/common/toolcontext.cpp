#include "toolcontext.h"

#include <GLFW/glfw3.h>

std::unique_ptr<Context> openToolContext(bool headless, int gpu, std::string& origin) {
    if (headless) return openHeadlessContext(gpu, origin);
    // The window is never shown: the context's own window hints leave
    // visibility alone, and a second glfwInit keeps this hint.
    if (glfwInit()) glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    std::unique_ptr<Context> context(new Context(64, 64, false));
    origin = hiddenWindowName();
    return context;
}
