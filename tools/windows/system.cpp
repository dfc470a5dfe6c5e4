// The operating system for the tools on Windows: see tools/common/system.h.
// Linux has its own (tools/common/system.cpp).

#include "system.h"

#include "windows/text.h"

#include <windows.h>

#include <cstdlib>

const char* const kNoFfmpeg =
    "ffmpeg.exe is not on the PATH, so no video can be made; put the folder that holds "
    "ffmpeg.exe on the PATH, or write PNG frames instead with --out FOLDER";

namespace {

void (*g_interruptHandler)() = nullptr;

// TRUE marks the event as handled, so the default action of ending the process is skipped for
// Ctrl+C and Ctrl+Break. Other events return FALSE and go to the next handler.
BOOL WINAPI onConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
    if (g_interruptHandler) g_interruptHandler();
    return TRUE;
}

// One argument as the C runtime's command-line parser reads it back:
// quoted where it holds a space, a tab or a quote, with the backslashes
// before a quote doubled.
std::wstring quoted(const std::wstring& arg) {
    // An argument without a space, tab or quote goes through unchanged. An empty argument is
    // quoted as "" so that it stays an argument.
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are counted, not written, until the next character. Before a quote they are
        // doubled and one more escapes the quote; before any other character they are written as
        // they are. Example: a\"b becomes "a\\\"b".
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

bool isFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(widen(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

} // namespace

std::string temporaryBeside(const std::string& path, const std::string& tag) {
    const size_t slash = path.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + "/." + name + "." + tag + "-" + std::to_string(GetCurrentProcessId());
}

std::string findProgram(const std::string& name) {
    // Looks for name.exe. Surrounding quotes are stripped from an entry, and an empty entry is
    // skipped rather than read as the current folder.
    const std::string file = name + ".exe";
    const char* path = std::getenv("PATH");
    std::string list = path ? path : "";
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        std::string folder = list.substr(start, end - start);
        if (folder.size() >= 2 && folder.front() == '"' && folder.back() == '"')
            folder = folder.substr(1, folder.size() - 2);
        if (!folder.empty() && isFile(folder + "\\" + file)) return folder + "\\" + file;
        start = end + 1;
    }
    return "";
}

ChildProcess::~ChildProcess() {
    stop();
}

bool ChildProcess::start(const std::vector<std::string>& args, std::string& error) {
    SECURITY_ATTRIBUTES inherit = {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    // Both ends start out inheritable, with 1 MiB asked for as the pipe's buffer size.
    if (!CreatePipe(&read, &write, &inherit, 1 << 20)) {
        error = systemMessage(GetLastError());
        return false;
    }
    // Only the reading end goes to the child.
    SetHandleInformation(write, HANDLE_FLAG_INHERIT, 0);
    std::wstring line;
    // The command line is the quoted arguments joined by spaces, with the program's path repeated
    // as its first word. args.at(0) throws std::out_of_range when args is empty.
    for (const std::string& arg : args) line += (line.empty() ? L"" : L" ") + quoted(widen(arg));
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = read;
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process = {};
    // Handle inheritance must be on for the child to receive the read end and the standard handles
    // set in startup.
    const BOOL started = CreateProcessW(widen(args.at(0)).c_str(), &line[0], nullptr, nullptr, TRUE,
                                        0, nullptr, nullptr, &startup, &process);
    // Read before CloseHandle, which may overwrite the last error.
    const DWORD why = GetLastError();
    // The parent closes its copy of the read end whether or not the child started, so only the
    // child holds it.
    CloseHandle(read);
    if (!started) {
        CloseHandle(write);
        error = systemMessage(why);
        return false;
    }
    // Only the process handle is kept; the thread handle is not needed.
    CloseHandle(process.hThread);
    m_process = reinterpret_cast<long long>(process.hProcess);
    m_input = reinterpret_cast<long long>(write);
    return true;
}

bool ChildProcess::write(const char* data, size_t size, bool& stopped, std::string& error) {
    stopped = false;
    HANDLE input = reinterpret_cast<HANDLE>(m_input);
    while (size > 0) {
        DWORD written = 0;
        // WriteFile takes a DWORD count, so writes go in chunks of at most 1 GiB and a size over 4
        // GiB is never cut short by the cast.
        const DWORD chunk = DWORD(size < (1u << 30) ? size : (1u << 30));
        if (!WriteFile(input, data, chunk, &written, nullptr)) {
            const DWORD why = GetLastError();
            // A broken pipe or ERROR_NO_DATA means the reading end is closed, so it is reported
            // through stopped.
            stopped = why == ERROR_BROKEN_PIPE || why == ERROR_NO_DATA;
            error = systemMessage(why);
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

void ChildProcess::closeInput() {
    if (m_input != -1) CloseHandle(reinterpret_cast<HANDLE>(m_input));
    m_input = -1;
}

int ChildProcess::finish() {
    closeInput();
    if (m_process == -1) return -1;
    HANDLE process = reinterpret_cast<HANDLE>(m_process);
    // Waits without a time limit, so the exit code read next is final.
    WaitForSingleObject(process, INFINITE);
    DWORD code = 0;
    const bool known = GetExitCodeProcess(process, &code) != 0;
    CloseHandle(process);
    m_process = -1;
    return known ? int(code) : -1;
}

void ChildProcess::stop() {
    closeInput();
    if (m_process == -1) return;
    // Exit code 1; finish then waits for the process and closes its handle.
    TerminateProcess(reinterpret_cast<HANDLE>(m_process), 1);
    finish();
}

void onInterrupt(void (*handler)()) {
    g_interruptHandler = handler;
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}
