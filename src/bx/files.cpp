// The file system on Linux (POSIX) for the packer and the tools: see
// bx/files.h. Windows has its own (src/windows/files.cpp).

#include "bx/files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Bx {

namespace {

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

ReplacingFile::ReplacingFile(const std::string& target, const std::string& what)
    : m_target(target), m_what(what) {
    m_temporary = folderOf(target) + "/." + nameOf(target) + ".partial-XXXXXX";
    const int fd = mkstemp(&m_temporary[0]);
    if (fd < 0) {
        m_error = "cannot create a temporary file beside \"" + target + "\": " + std::strerror(errno);
        m_temporary.clear();
        return;
    }
    // As an ordinary new file would be: mkstemp makes it private.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    m_file = fdopen(fd, "wb");
    if (!m_file) {
        m_error = "cannot write \"" + m_temporary + "\": " + std::strerror(errno);
        close(fd);
        discard();
    }
}

ReplacingFile::~ReplacingFile() {
    discard();
}

void ReplacingFile::discard() {
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
    if (!m_temporary.empty()) unlink(m_temporary.c_str());
    m_temporary.clear();
}

bool ReplacingFile::commit() {
    if (!m_file) return false;
    if (std::fflush(m_file) != 0 || fsync(fileno(m_file)) != 0) {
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
    if (std::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        m_error = "cannot move the new " + m_what + " into place at \"" + m_target +
                  "\": " + std::strerror(errno);
        discard();
        return false;
    }
    m_temporary.clear();
    return true;
}

bool replaceFile(const std::string& from, const std::string& to, std::string& error) {
    if (std::rename(from.c_str(), to.c_str()) == 0) return true;
    error = "cannot write " + to + ": " + std::strerror(errno);
    return false;
}

bool makeFolder(const std::string& path, std::string& error) {
    if (mkdir(path.c_str(), 0777) == 0 || (errno == EEXIST && isFolder(path))) return true;
    error = std::strerror(errno);
    return false;
}

bool isFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void removeFile(const std::string& path) {
    unlink(path.c_str());
}

void removeEmptyFolder(const std::string& path) {
    rmdir(path.c_str());
}

bool isAbsolutePath(const std::string& name) {
    return !name.empty() && name[0] == '/';
}

bool isPathSeparator(char c) {
    return c == '/';
}

} // namespace Bx
