// Where the show looks for its data on Linux: beside the executable, in the
// installed data folder found relative to it, and at the folder the build
// was configured for. Windows has its own (src/windows/folders.cpp).

#include "locate.h"

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

#ifndef TIDEWANE_DATA_DIR
#define TIDEWANE_DATA_DIR "/usr/local/share/tidewane"
#endif

const char* const kArchivePlaces =
    "folder, else from beside the program, else from the installed data folder.\n";

bool isReadableFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), R_OK) == 0;
}

std::string executableFolder() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return std::string();
    const std::string exe(path, size_t(n));
    const size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

std::vector<std::string> dataFolders() {
    const std::string here = executableFolder();
    std::vector<std::string> folders;
    if (!here.empty()) {
        folders.push_back(here);
        folders.push_back(here + "/../share/tidewane");
    }
    folders.push_back(TIDEWANE_DATA_DIR);
    return folders;
}
