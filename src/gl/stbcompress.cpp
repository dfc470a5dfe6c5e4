// stb's block compressor as the image preparation's DXT compressor, in the
// builds where the texture library does not build (the browser's, Windows).

#include "gl/library.h"
#include "gl/stbdxt.h"

unsigned char* libraryDxt(const unsigned char* pixels, int width, int height, int channels,
                          int* size) {
    return stbDxt(pixels, width, height, channels, size);
}
