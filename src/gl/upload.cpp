// Uploads without the texture library, for the builds where it does not
// build (the browser's WebGL 2, Windows): pixels go up as they are, flipped
// as the library flips them, and the driver's answers come from OpenGL
// itself. The DXT compressor that stands in for the library's is stb's
// (src/gl/stbcompress.cpp).

#include "gl/library.h"

#include "gl/context.h"
#include "gl/texture.h"

#include "gl/api.h"

#include <cstring>
#include <sstream>

namespace {

// S3TC where the driver offers it: "GL_EXT_texture_compression_s3tc" on the
// desktop, "WEBGL_compressed_texture_s3tc" in a browser (not its sRGB
// variant, which the show does not use).
bool hasS3tc() {
    const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    std::istringstream names(list ? list : "");
    for (std::string name; names >> name;)
        if ((name.find("texture_compression_s3tc") != std::string::npos ||
             name.find("compressed_texture_s3tc") != std::string::npos) &&
            name.find("srgb") == std::string::npos)
            return true;
    return false;
}

} // namespace

// Pixels uploaded as they are, bottom row first as the library flips them,
// in the unsized format of their channel count.
unsigned int uploadPixels(PreparedImage& image, std::string& problem) {
    static const GLenum formats[] = {GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_RGB, GL_RGBA};
    if (image.channels < 1 || image.channels > 4) {
        problem = "no upload for " + std::to_string(image.channels) + " channels";
        return 0;
    }
    // Errors left by earlier calls are not this upload's.
    for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i) {
    }
    flipRows(image);
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const GLenum format = formats[image.channels - 1];
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), image.width, image.height, 0, format,
                 GL_UNSIGNED_BYTE, image.pixels.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &id);
        problem = "too large for this driver";
        return 0;
    }
    return id;
}

UploadCaps queryUploadCaps() {
    UploadCaps caps;
    if (Context::ms_context == 0) return caps;
    caps.dxt = hasS3tc();
    // WebGL takes compressed pictures only in whole blocks of 4x4 pixels;
    // its version string names OpenGL ES. Any side is fine (OpenGL 2.0 and
    // WebGL 2).
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    caps.dxtWholeBlocks = version && std::strstr(version, "OpenGL ES") != nullptr;
    caps.npot = true;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &caps.maxSide);
    return caps;
}
