/*
 * Checks the data archive and sets up an offscreen renderer for the show. checkArchive reads the
 * archive's entry table and requires every name in Manifest::loadOrder, either packed or as a
 * loose file, so missing data is found before a context is made. ShowRenderer opens a window or
 * tool context, checks the driver can draw the requested size and makes an RGBA8 framebuffer, then
 * builds the Production. Callers draw into target() and then call read() to fetch the pixels.
 */
#include "renderer.h"

#include "bx/archive.h"
#include "gl/context.h"
#include "gl/framebuffer.h"
#include "gl/context.h"
#include "gl/texture.h"
#include "manifest.h"
#include "toolcontext.h"

#include <GL/glew.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <sys/stat.h>

namespace {

bool looseFileExists(const std::string& name) {
    struct stat st;
    // Only a regular file at that name, relative to the working folder, counts.
    return stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

bool checkArchive(const std::string& path, std::string& error) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = "cannot read the archive " + path + ": " + std::strerror(errno) +
                " (run in the folder that holds tidewane.velk, or name it with --archive)";
        return false;
    }
    const int64_t length = Bx::regularFileLength(f);
    // A negative length means the path is not a regular file.
    if (length < 0) {
        std::fclose(f);
        error = "the archive " + path + " is not a file";
        return false;
    }
    Bx::ArchiveContents contents = Bx::readArchiveEntries(f, uint64_t(length));
    std::fclose(f);
    if (!contents.error.empty()) {
        error = "the archive " + path + " is damaged: " + contents.error;
        return false;
    }
    std::set<std::string> packed;
    for (const Bx::ArchiveFile* file : contents.files) packed.insert(file->name);
    // The entries are freed here, so only their names are kept for the check below.
    Bx::releaseArchiveFiles(contents.files);
    // A name not packed in the archive still passes when a loose regular file of that name is
    // present.
    for (const std::string& name : Manifest::loadOrder())
        if (!packed.count(name) && !looseFileExists(name)) {
            error = "the archive " + path + " has no " + name;
            return false;
        }
    return true;
}

ShowRenderer::ShowRenderer(const std::string& archivePath, int width, int height,
                           Surface surface, int gpu)
    : m_width(width), m_height(height) {
    try {
        if (surface == Surface::Window) {
            m_context.reset(new Context(width, height, false));
            m_origin = "window";
        } else {
            m_context = openToolContext(surface == Surface::Headless, gpu, m_origin);
        }
    } catch (const ContextError& e) {
        // Context failures become CaptureError, the one type openShow catches and reports.
        throw CaptureError(std::string("no OpenGL context: ") + e.what());
    }

    GLint maxSize = 0, maxViewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxViewport);
    // Both the texture and viewport limits apply. With a texture limit of 8192 and viewports of
    // 16384x16384, 10000x1000 is refused as "at most 8192x8192".
    if (width > maxSize || height > maxSize || width > maxViewport[0] || height > maxViewport[1])
        throw CaptureError("the driver renders at most " +
                           std::to_string(std::min<int>(maxSize, maxViewport[0])) + "x" +
                           std::to_string(std::min<int>(maxSize, maxViewport[1])) + " pixels");

    m_capture.reset(new FrameBuffer(width, height));
    m_capture->addRenderTarget(GL_RGBA8);
    // Bound only to check completeness, then unbound again.
    glBindFramebuffer(GL_FRAMEBUFFER, m_capture->getId());
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE)
        throw CaptureError("cannot render at " + std::to_string(width) + "x" +
                           std::to_string(height) + " (framebuffer incomplete)");

    // The live driver's set-up up to the intro, in its order; nothing is
    // presented and the music comes from the decoded stream instead.
    m_show.reset(new Production(archivePath, width, height, MusicOpener(), [] {}));
}

// Members go in reverse order: every GL object, then the archive, then the
// context, as in the live teardown.
ShowRenderer::~ShowRenderer() = default;

const Bx::ArchiveFile& ShowRenderer::music() const {
    return *m_show->archive().getFile(Manifest::kMusic);
}

DrawTarget ShowRenderer::target() const {
    return DrawTarget{m_capture->getId(), m_width, m_height};
}

void ShowRenderer::read(std::vector<uint8_t>& rgba) {
    // The size_t multiply avoids int overflow at large sizes. Four bytes go to each pixel.
    rgba.resize(size_t(m_width) * size_t(m_height) * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, m_capture->getId());
    // An alignment of 1 keeps rows packed with no padding, whatever the width.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
}

std::string ShowRenderer::rendererLine() const {
    return rendererDescription() + " (" + m_origin + ")";
}

std::string ShowRenderer::rendererName() const {
    const GLubyte* name = glGetString(GL_RENDERER);
    return name ? reinterpret_cast<const char*>(name) : "unknown";
}
