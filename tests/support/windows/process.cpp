/*
 * Starts programs for the Windows tests and waits for them to end. ChildStreams holds the three
 * inheritable handles a child gets: input on NUL, output on NUL, and error as a copy of this
 * process's own, falling back to NUL. setOut and setErr swap output or error for a fresh file.
 * runProcess quotes the arguments into one command line and builds a wide environment block from
 * this process's variables plus the changes. It passes both, with the handles, to CreateProcessW
 * and returns the exit code. fromText and workingFolder are helpers the callers apply to captured
 * output and to folders.
 */
#include "support/windows/process.h"

#include "windows/text.h"

#include <cstdio>
#include <cwctype>
#include <iostream>

namespace {

// Duplicates the handle with inheritance turned on, so the child gets it without changing the
// original. A null or invalid handle, or a failed duplicate, gives INVALID_HANDLE_VALUE, which the
// caller replaces with NUL.
HANDLE inheritable(HANDLE handle) {
    HANDLE copy = INVALID_HANDLE_VALUE;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
        !DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS))
        return INVALID_HANDLE_VALUE;
    return copy;
}

HANDLE openInheritable(const wchar_t* path, DWORD access, DWORD disposition) {
    // bInheritHandle TRUE lets a child created with inheritance use the handle. The share flags
    // let the file be opened, read or deleted elsewhere while this handle is open.
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, nullptr, TRUE};
    return CreateFileW(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       &attributes, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// NUL reads as end of file and swallows writes, so a child never waits on input or fills a pipe.
HANDLE nul() {
    return openInheritable(L"NUL", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
}

void close(HANDLE handle) {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
}

// The new file is opened before the old handle is closed, so a failure leaves `handle` as it was.
// CREATE_ALWAYS empties a file that already exists.
bool replace(HANDLE& handle, const std::string& path) {
    HANDLE file = openInheritable(widen(path).c_str(), GENERIC_WRITE, CREATE_ALWAYS);
    if (file == INVALID_HANDLE_VALUE) return false;
    close(handle);
    handle = file;
    return true;
}

// One argument as the C runtime's command-line parser splits it again.
std::wstring quoted(const std::wstring& argument) {
    // Only a non-empty argument with no blank or quote passes unchanged; an empty one becomes ""
    // so that it still counts as an argument.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return argument;
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled and the quote escaped.
        out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        out.push_back(c);
    }
    // Trailing backslashes are doubled because the closing quote follows them. For example, `a b\`
    // becomes `"a b\\"`, and `x"y` becomes `"x\"y"`.
    out.append(2 * backslashes, L'\\');
    return out + L"\"";
}

// Matches "NAME=..." case-insensitively, as Windows variable names are. For example, "Path=C:\bin"
// matches the name "PATH". The entry must have '=' right after the name, so "PATHEXT=..." does not
// match "PATH".
bool sameName(const std::wstring& entry, const std::wstring& name) {
    if (entry.size() <= name.size() || entry[name.size()] != L'=') return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (std::towupper(entry[i]) != std::towupper(name[i])) return false;
    return true;
}

// This process's environment block with `changes` made.
std::wstring environmentBlock(const EnvironmentChanges& changes) {
    std::vector<std::wstring> entries;
    if (wchar_t* block = GetEnvironmentStringsW()) {
        // The block is a run of NUL-terminated strings ended by an empty one, so each step skips a
        // string and its terminator.
        for (const wchar_t* p = block; *p; p += entries.back().size() + 1) entries.emplace_back(p);
        FreeEnvironmentStringsW(block);
    }
    for (const auto& change : changes) {
        const std::wstring name = widen(change.first);
        // Every entry of that name is removed before the new one is appended. A later change to
        // the same name therefore wins, and the name appears once.
        for (auto it = entries.begin(); it != entries.end();)
            it = sameName(*it, name) ? entries.erase(it) : it + 1;
        entries.push_back(name + L"=" + widen(change.second));
    }
    std::wstring out;
    for (const std::wstring& entry : entries) out += entry + L'\0';
    // The extra NUL after the last entry's terminator ends the block.
    return out + L'\0';
}

} // namespace

// Error is a duplicate, so the destructor's close leaves this process's own standard error open.
ChildStreams::ChildStreams()
    : in(nul()), out(nul()), err(inheritable(GetStdHandle(STD_ERROR_HANDLE))) {
    if (err == INVALID_HANDLE_VALUE) err = nul();
}

ChildStreams::~ChildStreams() {
    close(in);
    close(out);
    close(err);
}

bool ChildStreams::setOut(const std::string& path) {
    return replace(out, path);
}

bool ChildStreams::setErr(const std::string& path) {
    return replace(err, path);
}

// Nothing here times out: the call blocks until the child ends.
long runProcess(const std::vector<std::string>& arguments, const EnvironmentChanges& environment,
                const std::string& folder, const ChildStreams& streams, std::string& error) {
    std::wstring line;
    for (const std::string& argument : arguments)
        line += (line.empty() ? L"" : L" ") + quoted(widen(argument));
    std::wstring environmentText = environmentBlock(environment);
    const std::wstring folderText = widen(folder);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = streams.in;
    startup.hStdOutput = streams.out;
    startup.hStdError = streams.err;
    PROCESS_INFORMATION process = {};
    // What this process wrote so far comes before the child's lines.
    std::cout.flush();
    std::fflush(nullptr);
    // The command line is passed as a writable buffer (&line[0]), as CreateProcessW requires.
    // Inheritance TRUE is what hands the three handles to the child, and
    // CREATE_UNICODE_ENVIRONMENT matches the wide block.
    if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                        &environmentText[0], folder.empty() ? nullptr : folderText.c_str(),
                        &startup, &process)) {
        error = "cannot start " + arguments.front() + ": " + systemMessage(GetLastError());
        return -1;
    }
    // The thread handle is not needed, so it is closed at once; the process handle stays open only
    // until the exit code is read.
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    return long(code);
}

std::string fromText(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i)
        if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) out.push_back(bytes[i]);
    return out;
}

std::string workingFolder() {
    // Called with a zero size, GetCurrentDirectoryW returns the length including the terminator.
    // The second call returns it without, so narrow gets just the characters.
    std::wstring folder(GetCurrentDirectoryW(0, nullptr), L'\0');
    const DWORD n = GetCurrentDirectoryW(DWORD(folder.size()), &folder[0]);
    return narrow(folder.data(), n);
}
