// The file system on Windows for the packer and the tools: see bx/files.h.
// Paths are UTF-8 and go to the system's wide-character calls. Linux has its
// own (src/bx/files.cpp).

#include "bx/files.h"

#include "text.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstring>

namespace Bx {

namespace {

// Both separators count, since Windows takes either; npos means the path names no folder.
size_t lastSeparator(const std::string& path) {
    return path.find_last_of("/\\");
}

} // namespace

// The temporary goes in the target's own folder, so replaceFile later moves it within that folder.
FILE* createTemporaryBeside(const std::string& target, std::string& temporary, std::string& error) {
    const size_t slash = lastSeparator(target);
    // A bare "out.bin" gives folder "." and a temporary named like
    // "./.out.bin.partial-<pid>-<ticks>-<n>".
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    // A name no other file has: the process, the time and a counter, made
    // only where nothing is yet.
    static unsigned counter = 0;
    DWORD code = ERROR_FILE_EXISTS;
    HANDLE handle = INVALID_HANDLE_VALUE;
    // Only a name collision (ERROR_FILE_EXISTS) tries again, up to 100 times; any other error
    // stops at once. The counter rises on each try, so a retry within the same tick still gets a
    // new name.
    for (int attempt = 0; attempt < 100 && code == ERROR_FILE_EXISTS; ++attempt) {
        temporary = folder + "/." + name + ".partial-" + std::to_string(GetCurrentProcessId()) + "-" +
                    std::to_string(GetTickCount()) + "-" + std::to_string(++counter);
        // CREATE_NEW fails rather than open a file that already exists, and share mode 0 keeps
        // others from opening it while it is written.
        handle = CreateFileW(widen(temporary).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        code = handle == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    }
    if (handle == INVALID_HANDLE_VALUE) {
        error = "cannot create a temporary file beside \"" + target + "\": " + systemMessage(code);
        temporary.clear();
        return nullptr;
    }
    // The descriptor takes over the handle and the FILE takes over the descriptor. On failure,
    // whichever of them is still open is closed once, and the empty file is deleted because the
    // caller gets no name for it.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    FILE* file = fd >= 0 ? _fdopen(fd, "wb") : nullptr;
    if (!file) {
        error = "cannot write \"" + temporary + "\"";
        if (fd >= 0) _close(fd);
        else CloseHandle(handle);
        DeleteFileW(widen(temporary).c_str());
        temporary.clear();
    }
    return file;
}

// _commit writes the file's buffers through to the disk.
bool syncToDisk(FILE* file) {
    return _commit(_fileno(file)) == 0;
}

// REPLACE_EXISTING lets the move overwrite an existing target; WRITE_THROUGH makes the call return
// only once the move is on disk.
bool replaceFile(const std::string& from, const std::string& to, std::string& why) {
    if (MoveFileExW(widen(from).c_str(), widen(to).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    why = systemMessage(GetLastError());
    return false;
}

bool makeFolder(const std::string& path, std::string& error) {
    if (CreateDirectoryW(widen(path).c_str(), nullptr)) return true;
    const DWORD code = GetLastError();
    // A folder that already exists counts as made; a file of that name still reports the error.
    if (code == ERROR_ALREADY_EXISTS && isFolder(path)) return true;
    error = systemMessage(code);
    return false;
}

bool isFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(widen(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Failures are ignored here and in removeEmptyFolder; RemoveDirectoryW fails on a folder that
// still holds anything.
void removeFile(const std::string& path) {
    DeleteFileW(widen(path).c_str());
}

void removeEmptyFolder(const std::string& path) {
    RemoveDirectoryW(widen(path).c_str());
}

bool isAbsolutePath(const std::string& name) {
    // A leading slash or backslash, or a colon anywhere (as in "C:\data"), makes a name absolute;
    // an empty name is not.
    return !name.empty() && (name[0] == '/' || name[0] == '\\' || name.find(':') != std::string::npos);
}

bool isPathSeparator(char c) {
    return c == '/' || c == '\\';
}

} // namespace Bx
