// The texture library of the desktop's Linux build (SOIL): its upload of
// pixels, its DXT compressor and its answers to what the driver takes.

#include "gl/library.h"

#include "gl/context.h"
#include "gl/texture.h"

#include "gl/api.h"
#include <SOIL/SOIL.h>

// The library's own DXT compressor; its header is plain C.
extern "C" {
#include <SOIL/image_DXT.h>
}

// The library's own answers to whether S3TC and sides that are not powers of
// two are available; they are exported but not declared in its headers.
extern "C" int query_DXT_capability(void);
extern "C" int query_NPOT_capability(void);

namespace {

const int kCapabilityPresent = 1;

const unsigned int kSoilFlags = SOIL_FLAG_INVERT_Y | SOIL_FLAG_COMPRESS_TO_DXT;

} // namespace

// Through the library, which flips the pixels and compresses them where it
// can.
unsigned int uploadPixels(PreparedImage& image, std::string& problem) {
    const unsigned int id = SOIL_create_OGL_texture(image.pixels.data(), image.width, image.height,
                                                    image.channels, SOIL_CREATE_NEW_ID, kSoilFlags);
    if (id == 0) problem = SOIL_last_result();
    return id;
}

unsigned char* libraryDxt(const unsigned char* pixels, int width, int height, int channels,
                          int* size) {
    return channels % 2 == 1 ? convert_image_to_DXT1(pixels, width, height, channels, size)
                             : convert_image_to_DXT5(pixels, width, height, channels, size);
}

UploadCaps queryUploadCaps() {
    UploadCaps caps;
    if (Context::ms_context == 0) return caps;
    caps.dxt = query_DXT_capability() == kCapabilityPresent;
    caps.npot = query_NPOT_capability() == kCapabilityPresent;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &caps.maxSide);
    return caps;
}
