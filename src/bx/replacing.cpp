// A file that replaces its target only once it is written whole: see
// bx/files.h. The platform's parts (the temporary file, the writing
// through, the move) are in src/bx/files.cpp and src/windows/files.cpp.

#include "bx/files.h"

#include <cerrno>
#include <cstring>

namespace Bx {

ReplacingFile::ReplacingFile(const std::string& target, const std::string& what)
    : m_target(target), m_what(what) {
    m_file = createTemporaryBeside(target, m_temporary, m_error);
}

ReplacingFile::~ReplacingFile() {
    discard();
}

void ReplacingFile::discard() {
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
    if (!m_temporary.empty()) removeFile(m_temporary);
    m_temporary.clear();
}

bool ReplacingFile::commit() {
    if (!m_file) return false;
    if (std::fflush(m_file) != 0 || !syncToDisk(m_file)) {
        m_error = "cannot write \"" + m_target + "\": " + std::strerror(errno);
        discard();
        return false;
    }
    const int closed = std::fclose(m_file);
    m_file = nullptr;
    if (closed != 0) {
        m_error = "cannot write \"" + m_target + "\": " + std::strerror(errno);
        discard();
        return false;
    }
    std::string why;
    if (!replaceFile(m_temporary, m_target, why)) {
        m_error = "cannot move the new " + m_what + " into place at \"" + m_target + "\": " + why;
        discard();
        return false;
    }
    m_temporary.clear();
    return true;
}

} // namespace Bx
