#pragma once
// What the archive's packer and the tools need of the file system beyond
// reading files: a file that replaces its target only once it is written
// whole (src/bx/replacing.cpp), and, each platform's in a file of its own
// (src/bx/files.cpp on Linux, src/windows/files.cpp), a new temporary file,
// writing through to the disk, moving one file over another, folders, and
// what makes a path absolute. Paths are UTF-8.

#include <cstdio>
#include <string>

namespace Bx {

// A file written whole or not at all: its bytes go to a new file under a
// hidden temporary name beside `target` (".NAME.partial-XXXXXX"), which
// replaces the target only when commit() has written it through to the disk.
// Until then, and whatever fails, the target stays as it was; the temporary
// file is removed unless it became the target.
class ReplacingFile {
public:
    // `what` names the file in messages ("archive": "the new archive").
    explicit ReplacingFile(const std::string& target, const std::string& what = "file");
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Whether the temporary file could be made; error() says why not.
    bool ok() const { return m_file != nullptr; }
    FILE* file() const { return m_file; }
    const std::string& error() const { return m_error; }

    // Flushes, writes through to the disk, closes and moves the file over
    // the target. False, with error(), when any of that fails.
    bool commit();

private:
    void discard();

    std::string m_target;
    std::string m_what;
    std::string m_temporary;
    std::string m_error;
    FILE* m_file = nullptr;
};

// A new file under a hidden name beside `target` that no other file has
// (".NAME.partial-..."), open for writing; its path goes to `temporary`.
// Null, with the reason in `error`, when it cannot be made.
FILE* createTemporaryBeside(const std::string& target, std::string& temporary, std::string& error);

// Writes what `file` holds through to the disk. False, with errno set, when
// that fails.
bool syncToDisk(FILE* file);

// Moves the file `from` over `to`, replacing a file there. False, with the
// system's reason in `why`, when it cannot.
bool replaceFile(const std::string& from, const std::string& to, std::string& why);

// Makes the one folder `path` (its parent must exist); true when it exists
// already. False with the reason in `error`.
bool makeFolder(const std::string& path, std::string& error);

bool isFolder(const std::string& path);
void removeFile(const std::string& path);
// Removes the folder `path` if it is empty.
void removeEmptyFolder(const std::string& path);

// Whether `name` is an absolute path here, and whether `c` separates the
// parts of a path: "/" on Linux; on Windows also "\", a drive ("C:") or a
// colon anywhere (a file's streams).
bool isAbsolutePath(const std::string& name);
bool isPathSeparator(char c);

} // namespace Bx
