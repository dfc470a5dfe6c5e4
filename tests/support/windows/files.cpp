// The Windows part of files.h, standing in for the POSIX one (files.cpp).
// Paths are UTF-8 and go to the system's wide-character calls.

#include "support/files.h"

#include "support/windows/process.h"
#include "windows/text.h"

#include <windows.h>

#include <cctype>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

std::string systemTemporaryFolder() {
    wchar_t buffer[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
    if (n == 0 || n > MAX_PATH) throw std::runtime_error("GetTempPathW failed");
    return narrow(buffer, n);
}

// A folder made anew under the temporary folder, as mkdtemp does.
std::string makeTemporaryFolder(const std::string& prefix) {
    static std::mt19937 random(std::random_device{}() ^ GetCurrentProcessId());
    const std::string parent = systemTemporaryFolder();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = parent + prefix;
        for (int i = 0; i < 6; ++i) path += "abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36];
        if (CreateDirectoryW(widen(path).c_str(), nullptr)) return path;
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    throw std::runtime_error("cannot make a folder in " + parent + ": " +
                             systemMessage(GetLastError()));
}

// A command line as POSIX sh splits it, for what the tests run: simple
// commands joined by "&&", each "NAME=VALUE"... then words, and "cd DIR".
// Words may be quoted with '...' or "..."; a backslash is an ordinary
// character (Windows paths). Pipes, redirections, ";", "$", backquotes,
// parentheses, globbing, comments and "~" are refused rather than misread.
std::vector<std::vector<std::string>> simpleCommands(const std::string& line) {
    std::vector<std::vector<std::string>> commands(1);
    std::string word;
    bool inWord = false;
    auto refuse = [&](const std::string& why) {
        throw std::runtime_error("runCommand on Windows: " + why + " in: " + line);
    };
    auto endWord = [&] {
        if (inWord) commands.back().push_back(word);
        word.clear();
        inWord = false;
    };
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\n') {
            endWord();
        } else if (c == '\'' || c == '"') {
            const size_t end = line.find(c, i + 1);
            if (end == std::string::npos) refuse("an unclosed quote");
            const std::string quoted = line.substr(i + 1, end - i - 1);
            if (c == '"' && quoted.find_first_of("$`") != std::string::npos)
                refuse("an expansion");
            word += quoted;
            inWord = true;
            i = end;
        } else if (c == '&' && i + 1 < line.size() && line[i + 1] == '&') {
            endWord();
            if (commands.back().empty()) refuse("an empty command");
            commands.emplace_back();
            ++i;
        } else if (std::strchr("|&;<>()$`*?[]", c) || (!inWord && std::strchr("#~", c))) {
            refuse(std::string("'") + c + "'");
        } else {
            word += c;
            inWord = true;
        }
    }
    endWord();
    if (commands.back().empty()) refuse("an empty command");
    return commands;
}

bool isAssignment(const std::string& word) {
    const size_t equals = word.find('=');
    if (equals == 0 || equals == std::string::npos) return false;
    for (size_t i = 0; i < equals; ++i) {
        const char c = word[i];
        if (!(c == '_' || std::isalpha(static_cast<unsigned char>(c)) ||
              (i > 0 && std::isdigit(static_cast<unsigned char>(c)))))
            return false;
    }
    return true;
}

} // namespace

TempDir::TempDir() : m_path(makeTemporaryFolder("tidewane-test-")) {}

TempDir::~TempDir() {
    std::error_code error;
    std::filesystem::remove_all(widen(m_path), error);
    if (error) std::fprintf(stderr, "cannot remove %s: %s\n", m_path.c_str(), error.message().c_str());
}

ScopedChdir::ScopedChdir(const std::string& path) : m_previous(workingFolder()) {
    if (!SetCurrentDirectoryW(widen(path).c_str())) throw std::runtime_error("chdir failed: " + path);
}

ScopedChdir::~ScopedChdir() {
    if (!SetCurrentDirectoryW(widen(m_previous).c_str()))
        std::fprintf(stderr, "cannot go back to %s\n", m_previous.c_str());
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::error_code ignored;  // as mkdir's failures are ignored on POSIX
    std::filesystem::create_directories(std::filesystem::path(widen(path)).parent_path(), ignored);
    FILE* out = _wfopen(widen(path).c_str(), L"wb");
    if (!out) throw std::runtime_error("cannot write " + path);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (std::fclose(out) != 0 || !written) throw std::runtime_error("cannot write " + path);
}

bool fileExists(const std::string& path) {
    return GetFileAttributesW(widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A temporary file that goes when it is closed ("D"), holding the bytes.
FILE* openBytes(std::string& bytes) {
    const std::string folder = systemTemporaryFolder();
    wchar_t name[MAX_PATH];
    if (!GetTempFileNameW(widen(folder).c_str(), L"tw", 0, name)) return nullptr;
    FILE* f = _wfopen(name, L"w+bD");
    if (!f) {
        DeleteFileW(name);
        return nullptr;
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fflush(f) != 0) {
        std::fclose(f);
        return nullptr;
    }
    std::rewind(f);
    return f;
}

// The C runtime keeps no empty variables: an empty value removes the
// variable from what getenv sees, and leaves it empty in the system's
// block, which child processes get.
ScopedEnv::ScopedEnv(const char* name, const std::string& value) : m_name(name) {
    const char* old = std::getenv(name);
    m_had = old != nullptr;
    if (old) m_old = old;
    _putenv_s(name, value.c_str());
    if (value.empty()) SetEnvironmentVariableW(widen(name).c_str(), L"");
}

ScopedEnv::~ScopedEnv() {
    _putenv_s(m_name.c_str(), m_had ? m_old.c_str() : "");
    if (m_had && m_old.empty()) SetEnvironmentVariableW(widen(m_name).c_str(), L"");
}

// Each command's streams go to two files, read as text afterwards; the
// exit status is the last command's (127 when it could not start: not
// found), and a failed command ends the line, as && does. A program that
// aborts ends with 3 here (the C runtime's abort), not 128 + SIGABRT.
CommandResult runCommand(const std::string& command) {
    const std::vector<std::vector<std::string>> commands = simpleCommands(command);
    TempDir capture;
    CommandResult result;
    std::string failure;
    {
        ChildStreams streams;
        if (!streams.setOut(capture / "out") || !streams.setErr(capture / "err"))
            throw std::runtime_error("runCommand: cannot make its output files in " + capture.path());
        std::string folder;
        for (const std::vector<std::string>& words : commands) {
            EnvironmentChanges environment;
            size_t first = 0;
            for (; first < words.size() && isAssignment(words[first]); ++first) {
                const size_t equals = words[first].find('=');
                environment.emplace_back(words[first].substr(0, equals),
                                         words[first].substr(equals + 1));
            }
            if (first == words.size())
                throw std::runtime_error("runCommand on Windows: assignments alone in: " + command);
            const std::vector<std::string> arguments(words.begin() + long(first), words.end());
            if (arguments[0] == "cd") {
                if (arguments.size() != 2)
                    throw std::runtime_error("runCommand on Windows: cd takes one folder in: " + command);
                std::filesystem::path next(widen(arguments[1]));
                if (next.is_relative())
                    next = std::filesystem::path(widen(folder.empty() ? workingFolder() : folder)) / next;
                std::error_code error;
                result.exitStatus = std::filesystem::is_directory(next, error) ? 0 : 1;
                if (result.exitStatus != 0) {
                    failure += "cd: " + arguments[1] + ": No such file or directory\n";
                    break;
                }
                folder = narrow(next.c_str(), next.native().size());
                continue;
            }
            std::string error;
            result.exitStatus = int(runProcess(arguments, environment, folder, streams, error));
            if (result.exitStatus == -1) {
                result.exitStatus = 127;  // as sh has it for a program not found
                failure += error + "\n";
            }
            if (result.exitStatus != 0) break;
        }
    }
    result.out = fromText(readFile(capture / "out"));
    result.err = fromText(readFile(capture / "err")) + failure;
    return result;
}

SignalHandler currentSignalHandler(int number) {
    const SignalHandler handler = std::signal(number, SIG_DFL);
    std::signal(number, handler);
    return handler;
}
