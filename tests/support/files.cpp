// The POSIX part of files.h (Windows has its own, windows/files.cpp; the
// shared helpers are in common.cpp).

#include "support/files.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

TempDir::TempDir() {
    // mkdtemp replaces the XXXXXX in place, so afterwards the array holds the new folder's path.
    char pattern[] = "/tmp/tidewane-test-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir() {
    std::string command = "rm -rf '" + m_path + "'";
    // A destructor cannot throw, so a failed removal is only reported.
    if (std::system(command.c_str()) != 0) std::perror("rm");
}

ScopedChdir::ScopedChdir(const std::string& path) {
    char buffer[4096];
    // Paths longer than the buffer make getcwd fail, and the constructor throws.
    if (!getcwd(buffer, sizeof(buffer))) throw std::runtime_error("getcwd failed");
    m_previous = buffer;
    if (chdir(path.c_str()) != 0) throw std::runtime_error("chdir failed: " + path);
}

ScopedChdir::~ScopedChdir() {
    if (chdir(m_previous.c_str()) != 0) std::perror("chdir");
}

void writeFile(const std::string& path, const std::string& bytes) {
    // The search starts at index 1 so the leading slash of an absolute path gives no empty prefix:
    // "/tmp/a/b/f" creates "/tmp", "/tmp/a" and "/tmp/a/b". Errors such as an existing folder are
    // ignored, and the open below reports a real failure.
    for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1))
        mkdir(path.substr(0, pos).c_str(), 0777);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

bool fileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

FILE* openBytes(std::string& bytes) {
    // The stream reads the string's buffer in place, so the string must not be resized or
    // destroyed while the stream is open.
    return fmemopen(&bytes[0], bytes.size(), "rb");
}

CommandResult runCommand(const std::string& command) {
    TempDir capture;
    // The parentheses make the redirections cover the whole command list, including commands
    // joined by &&, and input from /dev/null keeps the command from waiting on a terminal.
    std::string full = "( " + command + " ) >'" + (capture / "out") + "' 2>'" +
                       (capture / "err") + "' </dev/null";
    int status = std::system(full.c_str());
    CommandResult result;
    if (WIFEXITED(status)) {
        result.exitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        // A signal is reported the way shells do it: SIGABRT (6) gives 134.
        result.exitStatus = 128 + WTERMSIG(status);
    }
    // The capture folder still exists here; it is removed only when this function returns.
    result.out = readFile(capture / "out");
    result.err = readFile(capture / "err");
    return result;
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : m_name(name) {
    const char* old = std::getenv(name);
    m_had = old != nullptr;
    if (old) m_old = old;
    setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
    // m_had tells an unset variable apart from one set to an empty string, so the earlier state is
    // restored exactly.
    if (m_had) setenv(m_name.c_str(), m_old.c_str(), 1);
    else unsetenv(m_name.c_str());
}

SignalHandler currentSignalHandler(int number) {
    struct sigaction action;
    // A null new action makes sigaction only read the current handler.
    sigaction(number, nullptr, &action);
    return action.sa_handler;
}
