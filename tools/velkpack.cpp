// velkpack: writes, lists and unpacks Tidewane data archives.

#include "bx/archive.h"
#include "bx/files.h"
#include "commandline.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

// The build names the version; velkpack does not link the show's code, so it
// writes the two lines of versionText() itself from the shared licence line.
#ifndef TIDEWANE_VERSION
#define TIDEWANE_VERSION "unknown"
#endif

namespace {

const char* kUsage =
    "usage: velkpack pack LIST ARCHIVE     write ARCHIVE from the packing list LIST\n"
    "       velkpack list ARCHIVE          print each entry's name and size\n"
    "       velkpack extract ARCHIVE DIR   write every entry under DIR\n"
    "       velkpack --help                show this text\n"
    "       velkpack --version             show the version and the licence\n"
    "\n"
    "A packing list is a text file: the number of files on its first line, then\n"
    "one path a line. Each path is stored as the entry's name.\n";

// Always returns 1, so a command can return fail(...) as its exit status.
int fail(const std::string& message) {
    std::cerr << "velkpack: " << message << std::endl;
    return 1;
}

// Reads every entry of an archive, reporting an unreadable or malformed one.
bool loadArchive(const char* path, Bx::ArchiveContents& contents) {
    FILE* f = fopen(path, "rb");
    // A negative length from regularFileLength is handled like a failed open.
    const int64_t length = f ? Bx::regularFileLength(f) : -1;
    if (length < 0) {
        if (f) fclose(f);
        fail(std::string("cannot open archive \"") + path + "\"");
        return false;
    }
    contents = Bx::readArchiveEntries(f, uint64_t(length));
    fclose(f);
    // An empty error string means every entry was read.
    if (!contents.error.empty()) {
        fail(std::string("archive \"") + path + "\" is truncated or malformed: " + contents.error);
        return false;
    }
    return true;
}

// Releases the loaded entries on every return path of a command, the early fail returns included.
struct Entries {
    Bx::ArchiveContents contents;
    ~Entries() { Bx::releaseArchiveFiles(contents.files); }
};

int commandPack(const char* listPath, const char* archivePath) {
    Bx::PackingList list;
    std::string error;
    if (!Bx::readPackingList(listPath, list, error)) return fail(error);
    // Each listed path must open for reading before Archive::pack runs, so a missing file is
    // reported by its own path.
    for (const std::string& path : list.paths) {
        FILE* f = fopen(path.c_str(), "rb");
        if (!f) return fail("Cannot find file \"" + path + "\" to add to archive.");
        fclose(f);
    }
    if (!Bx::Archive::pack(listPath, archivePath, &error)) return fail(error);
    std::cerr << "velkpack: packed " << list.paths.size() << " files into " << archivePath
              << std::endl;
    return 0;
}

int commandList(const char* archivePath) {
    Entries entries;
    if (!loadArchive(archivePath, entries.contents)) return 1;
    for (const Bx::ArchiveFile* file : entries.contents.files)
        std::cout << file->name << '\t' << file->size << '\n';
    return 0;
}

// Entry names are relative paths; one that is absolute or climbs out of the
// target folder is refused rather than written somewhere unexpected. What
// makes a path absolute or separates its parts is the platform's (on
// Windows also "\", a drive, a colon).
std::string unsafeNameReason(const std::string& name) {
    if (name.empty()) return "it is empty";
    if (Bx::isAbsolutePath(name)) return "it is an absolute path";
    size_t start = 0;
    // Splits at the platform's separators; the <= keeps a trailing separator as a final empty
    // part. Example: "a/b/" gives "a", "b", "" and is refused as a folder, while the empty middle
    // part of "a//b" is let through.
    while (start <= name.size()) {
        size_t end = start;
        while (end < name.size() && !Bx::isPathSeparator(name[end])) ++end;
        std::string part = name.substr(start, end - start);
        if (part == "..") return "it climbs out of the target folder with \"..\"";
        if (part.empty() && end == name.size()) return "it names a folder, not a file";
        start = end + 1;
    }
    return "";
}

// The folders of entry `name` under `root`, which exists, at each of the
// platform's separators (on Windows "\" too).
bool makeEntryFolders(const std::string& root, const std::string& name, std::string& error) {
    // Creates every prefix that ends before a separator, shallowest first. Example: "a/b/c.txt"
    // makes root/a, then root/a/b.
    for (size_t pos = 0; pos < name.size(); ++pos)
        if (Bx::isPathSeparator(name[pos]) && !Bx::makeFolder(root + "/" + name.substr(0, pos), error))
            return false;
    return true;
}

int commandExtract(const char* archivePath, const char* dir) {
    Entries entries;
    if (!loadArchive(archivePath, entries.contents)) return 1;
    const std::vector<Bx::ArchiveFile*>& files = entries.contents.files;
    // Every name is checked before anything is written, so one unsafe entry leaves the target
    // folder untouched.
    for (const Bx::ArchiveFile* file : files) {
        std::string reason = unsafeNameReason(file->name);
        if (!reason.empty())
            return fail(std::string("refusing entry \"") + file->name + "\": " + reason);
    }
    std::string root(dir);
    std::string error;
    if (!Bx::makeFolder(root, error)) return fail("cannot create \"" + root + "\": " + error);
    size_t n = files.size();
    for (size_t i = 0; i < n; ++i) {
        const Bx::ArchiveFile* file = files[i];
        std::string path = root + "/" + file->name;
        if (!makeEntryFolders(root, file->name, error))
            return fail("cannot create the folders for \"" + path + "\": " + error);
        FILE* out = fopen(path.c_str(), "wb");
        if (!out) return fail("cannot write \"" + path + "\": " + std::strerror(errno));
        // An empty entry skips fwrite, so its data pointer is never used.
        bool ok = file->size == 0 || fwrite(file->data, 1, file->size, out) == file->size;
        // fclose runs even when fwrite failed, and its own result counts, because buffered bytes
        // can fail to be written at close.
        ok = (fclose(out) == 0) && ok;
        if (!ok) return fail("cannot write \"" + path + "\": " + std::strerror(errno));
        // The carriage return rewrites one progress line; the newline after the loop is printed
        // only when there was such a line.
        std::cerr << "\rvelkpack: extracted " << (i + 1) << "/" << n << std::flush;
    }
    if (n) std::cerr << std::endl;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // --help and -h are answered whatever follows them, before any command is matched.
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::cout << kUsage;
        return 0;
    }
    // --version is taken only when it is the sole argument.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::cout << "velkpack " << TIDEWANE_VERSION << '\n' << kLicenceLine << '\n';
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "pack") == 0) return commandPack(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "list") == 0) return commandList(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "extract") == 0) return commandExtract(argv[2], argv[3]);
    std::cerr << kUsage;
    return 1;
}
