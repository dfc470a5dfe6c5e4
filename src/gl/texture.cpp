/*
 * Turns encoded image bytes, or images already prepared, into OpenGL 2D textures. Each constructor
 * asserts a context, then load prepares the bytes for what the driver reports and upload sends
 * them. Upload picks the compressed or the raw-pixel path, reports any failure to stderr, and
 * gives every texture linear filtering and repeat wrapping. bind and unbind track a bound flag and
 * its unit, so that unbind clears the same unit that bind chose.
 */
#include "gl/texture.h"

#include "bx/archive.h"
#include "bx/assert.h"
#include "gl/context.h"

#include "gl/api.h"
#include "gl/library.h"

#include <algorithm>
#include <cstdio>

namespace {

// What the library does with pixels it has flipped and compressed. Gives the
// new name, or 0 with the reason when the driver refuses the blocks.
unsigned int uploadCompressed(const PreparedImage& image, std::string& problem) {
    // Errors left by earlier calls are not this upload's.
    for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i) {
    }
    // A name of 0 means the driver handed none out; the comma expression sets the reason and
    // returns 0.
    GLuint id = 0;
    glGenTextures(1, &id);
    if (id == 0) return problem = "no texture name", 0;
    glBindTexture(GL_TEXTURE_2D, id);
    glCompressedTexImage2D(GL_TEXTURE_2D, 0, image.dxtFormat, image.width, image.height, 0,
                           image.dxtSize, image.dxt.get());
    // Earlier errors were drained above, so any error read here comes from this upload.
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR) return id;
    // The refused name is unbound and deleted, so no half-made texture is left behind.
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &id);
    char code[16];
    // The code is written as at least four hex digits: GL_INVALID_VALUE (1281) reads "0x0501".
    std::snprintf(code, sizeof code, "0x%04X", unsigned(error));
    problem = std::string("its compressed upload was refused (error ") + code + ")";
    return 0;
}

} // namespace

void reportUnusableImage(const std::string& name, const std::string& problem) {
    // One call, so that the line is written whole.
    std::fprintf(stderr, "image: %s: %s; shown without it\n", name.empty() ? "(unnamed)" : name.c_str(),
                 problem.c_str());
}

Texture::Texture(const unsigned char* data, int size, const std::string& name)
    : m_bound(false), m_unit(0), m_id(0) {
    BX_ASSERT(Context::ms_context != 0, "Cannot create a texture with no context");
    load(data, size, name);
}

Texture::Texture(const char* name) : m_bound(false), m_unit(0), m_id(0) {
    BX_ASSERT(Bx::Archive::ms_archive != 0, "No archive in memory, cannot load texture " << name);
    Bx::ArchiveFile* ft = Bx::Archive::ms_archive->getFile(name);
    BX_ASSERT(ft != 0, "File " << name << " not found.");
    load(ft->data, int(ft->size), name);
}

Texture::Texture(PreparedImage& image, const std::string& name)
    : m_bound(false), m_unit(0), m_id(0) {
    BX_ASSERT(Context::ms_context != 0, "Cannot create a texture with no context");
    upload(image, name);
}

// Returns false without a context and without a message; an empty or negative size is reported as
// an empty file.
bool Texture::load(const unsigned char* data, int size, const std::string& name) {
    // Without a context there is nothing to upload to; that is no fault of
    // the file.
    if (Context::ms_context == 0) return false;
    if (size <= 0) {
        reportUnusableImage(name, "empty file");
        return false;
    }
    // The file is decoded, and possibly compressed, for the capabilities the current context
    // reports.
    PreparedImage image = prepareImage(data, size_t(size), queryUploadCaps());
    return upload(image, name);
}

bool Texture::upload(PreparedImage& image, const std::string& name) {
    // Only complete, valid files reach this point decoded: the library's own
    // decoder reads past the end of truncated or damaged ones.
    if (!image.decoded) {
        reportUnusableImage(name, image.problem);
        return false;
    }
    std::string problem;
    // Either path gives 0 and fills problem when it fails, so m_id stays 0 for an unusable image.
    if (image.dxt) m_id = uploadCompressed(image, problem);
    else m_id = uploadPixels(image, problem);
    if (m_id == 0) {
        reportUnusableImage(name, "OpenGL did not take it: " + problem);
        return false;
    }
    // Parameters apply to the bound texture, so it is bound on unit 0 and released afterwards.
    bind(0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    unbind();
    return true;
}

// Binding again while bound does nothing and keeps the first unit; m_unit is remembered so that
// unbind selects that same unit.
void Texture::bind(int unit) {
    if (m_bound) return;
    m_unit = unit;
    glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_2D, m_id);
    m_bound = true;
}

void Texture::unbind() {
    if (!m_bound) return;
    glActiveTexture(GLenum(GL_TEXTURE0 + m_unit));
    glBindTexture(GL_TEXTURE_2D, 0);
    m_bound = false;
}

void Texture::setWrap(bool repeatS, bool repeatT) {
    bind(0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, repeatS ? GL_REPEAT : kClampWrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, repeatT ? GL_REPEAT : kClampWrap);
    unbind();
}

void Texture::setFilter(bool linearMin, bool linearMag) {
    bind(0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, linearMin ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linearMag ? GL_LINEAR : GL_NEAREST);
    unbind();
}

// Each upload call yields the batch's next texture, one per file, so the result keeps the files'
// order.
std::vector<std::unique_ptr<Texture>> loadTextures(const std::vector<EncodedImage>& files) {
    ImageBatch batch(files, queryUploadCaps());
    std::vector<std::unique_ptr<Texture>> textures;
    textures.reserve(files.size());
    while (textures.size() < files.size()) textures.push_back(batch.upload());
    return textures;
}
