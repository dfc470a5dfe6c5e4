// The one open context, which every GL class checks before it touches
// OpenGL. It is defined apart from the window code so that the show's core
// links without a window library; whichever host opens a context sets it.

#include "gl/context.h"

#include "gl/api.h"

Context* Context::ms_context = 0;

std::string rendererDescription() {
    auto text = [](GLenum name) {
        const GLubyte* s = glGetString(name);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("unknown");
    };
    return text(GL_VENDOR) + " | " + text(GL_RENDERER) + " | " + text(GL_VERSION);
}
