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

size_t lastSeparator(const std::string& path) {
    return path.find_last_of("/\\");
}

} // namespace

ReplacingFile::ReplacingFile(const std::string& target, const std::string& what)
    : m_target(target), m_what(what) {
    const size_t slash = lastSeparator(target);
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    // A name no other file has: the process, the time and a counter, made
    // only where nothing is yet.
    static unsigned counter = 0;
    DWORD error = ERROR_FILE_EXISTS;
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && error == ERROR_FILE_EXISTS; ++attempt) {
        m_temporary = folder + "/." + name + ".partial-" + std::to_string(GetCurrentProcessId()) +
                      "-" + std::to_string(GetTickCount()) + "-" + std::to_string(++counter);
        handle = CreateFileW(widen(m_temporary).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        error = handle == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    }
    if (handle == INVALID_HANDLE_VALUE) {
        m_error = "cannot create a temporary file beside \"" + target + "\": " + systemMessage(error);
        m_temporary.clear();
        return;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    m_file = fd >= 0 ? _fdopen(fd, "wb") : nullptr;
    if (!m_file) {
        m_error = "cannot write \"" + m_temporary + "\"";
        if (fd >= 0) _close(fd);
        else CloseHandle(handle);
        discard();
    }
}

ReplacingFile::~ReplacingFile() {
    discard();
}

void ReplacingFile::discard() {
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
    if (!m_temporary.empty()) DeleteFileW(widen(m_temporary).c_str());
    m_temporary.clear();
}

bool ReplacingFile::commit() {
    if (!m_file) return false;
    // _commit writes the file's buffers through to the disk.
    if (std::fflush(m_file) != 0 || _commit(_fileno(m_file)) != 0) {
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
    if (!MoveFileExW(widen(m_temporary).c_str(), widen(m_target).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        m_error = "cannot move the new " + m_what + " into place at \"" + m_target + "\": " +
                  systemMessage(GetLastError());
        discard();
        return false;
    }
    m_temporary.clear();
    return true;
}

bool replaceFile(const std::string& from, const std::string& to, std::string& error) {
    if (MoveFileExW(widen(from).c_str(), widen(to).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    error = "cannot write " + to + ": " + systemMessage(GetLastError());
    return false;
}

bool makeFolder(const std::string& path, std::string& error) {
    if (CreateDirectoryW(widen(path).c_str(), nullptr)) return true;
    const DWORD code = GetLastError();
    if (code == ERROR_ALREADY_EXISTS && isFolder(path)) return true;
    error = systemMessage(code);
    return false;
}

bool isFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(widen(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void removeFile(const std::string& path) {
    DeleteFileW(widen(path).c_str());
}

void removeEmptyFolder(const std::string& path) {
    RemoveDirectoryW(widen(path).c_str());
}

bool isAbsolutePath(const std::string& name) {
    return !name.empty() && (name[0] == '/' || name[0] == '\\' || name.find(':') != std::string::npos);
}

bool isPathSeparator(char c) {
    return c == '/' || c == '\\';
}

} // namespace Bx
