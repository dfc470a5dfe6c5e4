// Where the show looks for its data on Windows: beside the executable, the
// folder found from the system's own record of the running module, so that
// an unpacked release works from any working folder. Linux has its own
// (src/folders.cpp).

#include "locate.h"

#include "text.h"

#include <windows.h>

#include <sys/stat.h>


const char* const kArchivePlaces = "folder, else from beside the program.\n";

bool isReadableFile(const std::string& path) {
    struct _stat64 st;
    if (_wstat64(widen(path).c_str(), &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) return false;
    // Readable: it opens for reading.
    FILE* f = _wfopen(widen(path).c_str(), L"rb");
    if (f) std::fclose(f);
    return f != nullptr;
}

std::string executableFolder() {
    // Long paths: the buffer grows until the whole path fits.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, &path[0], DWORD(path.size()));
        if (n == 0) return std::string();
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        if (path.size() >= 32768) return std::string();
        path.resize(path.size() * 2);
    }
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::string() : narrow(path.data(), slash);
}

std::vector<std::string> dataFolders() {
    const std::string here = executableFolder();
    if (here.empty()) return {};
    return {here};
}
