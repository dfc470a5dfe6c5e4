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

// The folder part of a path, for placing the temporary file: "a/b/c" gives "a/b", "/x" gives "/"
// because the only slash is the root, and a bare "x" gives ".", so its temporary becomes
// "./.x.partial-XXXXXX".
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

FILE* createTemporaryBeside(const std::string& target, std::string& temporary, std::string& error) {
    // The name starts with a dot so it stays hidden. It is made in the target's own folder so that
    // the later rename does not have to cross file systems. mkstemp fills the six X's in place,
    // writing into the string's own buffer.
    temporary = folderOf(target) + "/." + nameOf(target) + ".partial-XXXXXX";
    const int fd = mkstemp(&temporary[0]);
    if (fd < 0) {
        error = "cannot create a temporary file beside \"" + target + "\": " + std::strerror(errno);
        temporary.clear();
        return nullptr;
    }
    // As an ordinary new file would be: mkstemp makes it private.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    FILE* file = fdopen(fd, "wb");
    // When fdopen fails, the descriptor is closed and the file unlinked, so nothing is left behind
    // and `temporary` is empty.
    if (!file) {
        error = "cannot write \"" + temporary + "\": " + std::strerror(errno);
        close(fd);
        unlink(temporary.c_str());
        temporary.clear();
    }
    return file;
}

bool syncToDisk(FILE* file) {
    return fsync(fileno(file)) == 0;
}

bool replaceFile(const std::string& from, const std::string& to, std::string& why) {
    if (std::rename(from.c_str(), to.c_str()) == 0) return true;
    why = std::strerror(errno);
    return false;
}

bool makeFolder(const std::string& path, std::string& error) {
    // An existing path counts as success only when it is a folder; a plain file of that name fails
    // with EEXIST's message.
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
