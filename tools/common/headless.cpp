// Drawing headless on Linux: through EGL, on a GPU that its device platform
// lists or on Mesa's surfaceless platform (gl/headless.h), chosen when asked
// for or when no X display is set. Windows has its own
// (tools/windows/headless.cpp).

#include "toolcontext.h"

#include "gl/headless.h"

#include <cstdlib>

bool wantHeadless(bool asked) {
    const char* display = std::getenv("DISPLAY");
    return asked || display == nullptr || *display == '\0';
}

std::unique_ptr<Context> openHeadlessContext(int gpu, std::string& origin) {
    std::unique_ptr<HeadlessContext> context(new HeadlessContext(gpu));
    origin = context->origin();
    return std::unique_ptr<Context>(context.release());
}

std::string hiddenWindowName() {
    return "hidden X window";
}
