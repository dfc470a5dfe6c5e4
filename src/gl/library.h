#pragma once
// What the texture library does for the GL layer, or what stands in for it
// where it does not build. The desktop's Linux build has the library itself
// (src/gl/soil.cpp); the browser and Windows builds upload through OpenGL
// directly (src/gl/upload.cpp) and compress with stb's block compressor
// (src/gl/stbcompress.cpp). queryUploadCaps (gl/texture.h) comes with
// the upload.

#include "gl/image.h"

#include <string>

// Pixels the driver does not take compressed, uploaded as a new texture:
// bottom row first, compressed to DXT where the library does that. Gives the
// new name, or 0 with the reason.
unsigned int uploadPixels(PreparedImage& image, std::string& problem);

// The compressor on a whole image of `width` x `height` pixels of `channels`
// bytes each: DXT1 for 1 or 3 channels, DXT5 for 2 or 4, blocks row by row.
// Returns a malloc'd buffer of `*size` bytes, or null when memory runs out.
unsigned char* libraryDxt(const unsigned char* pixels, int width, int height, int channels,
                          int* size);
