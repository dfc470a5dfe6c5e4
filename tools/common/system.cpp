// The operating system for the tools on Linux (POSIX): see system.h.
// Windows has its own (tools/windows/system.cpp).

#include "system.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Set by onInterrupt and read by onSignal; while it is null, a SIGINT or SIGTERM that reaches
// onSignal does nothing.
void (*g_interruptHandler)() = nullptr;

// Runs in signal context for SIGINT and SIGTERM and only forwards to the stored handler, which is
// why that handler may only set a flag.
void onSignal(int) {
    if (g_interruptHandler) g_interruptHandler();
}

} // namespace

std::string temporaryBeside(const std::string& path, const std::string& tag) {
    const size_t slash = path.rfind('/');
    // A path without a slash gets ".", and a slash at index 0 gets "/" rather than an empty
    // folder. Example: "out/clip.mp4" with tag "part" in process 42 gives "out/.clip.mp4.part-42".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + "/." + name + "." + tag + "-" + std::to_string(getpid());
}

const char* const kNoFfmpeg =
    "ffmpeg is not installed (Debian package ffmpeg), so no video can be made; "
    "write PNG frames instead with --out FOLDER";

std::string findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (!path) return "";
    std::string list = path;
    size_t start = 0;
    // The <= lets a trailing colon yield one last empty entry, and an empty entry means the
    // current folder. After the last entry, start becomes size + 1 and the loop ends.
    while (start <= list.size()) {
        size_t colon = list.find(':', start);
        if (colon == std::string::npos) colon = list.size();
        std::string folder = list.substr(start, colon - start);
        if (folder.empty()) folder = ".";
        const std::string candidate = folder + "/" + name;
        struct stat st;
        // Only a regular file that this process may execute counts, so a folder with that name or
        // a file without execute permission is skipped.
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = colon + 1;
    }
    return "";
}

ChildProcess::~ChildProcess() {
    stop();
}

bool ChildProcess::start(const std::vector<std::string>& args, std::string& error) {
    int fds[2];
    // O_CLOEXEC keeps both pipe ends out of the program run by execv. Otherwise the child would
    // hold the write end itself and never see its input end after closeInput.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        return false;
    }
    // execv takes non-const char*, so it gets pointers into copies; argv is built before fork so
    // the child only has to call dup2 and execv.
    std::vector<std::string> copies = args;
    std::vector<char*> argv;
    for (std::string& a : copies) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        error = std::strerror(errno);
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (pid == 0) {
        // The copy made on fd 0 does not carry close-on-exec, so it is the only pipe end that
        // survives execv.
        dup2(fds[0], 0);
        execv(argv[0], argv.data());
        // _exit skips the atexit handlers and stdio buffers copied from the parent. 127 marks a
        // program that could not be run, and finish reports it as the exit status.
        _exit(127);
    }
    ::close(fds[0]);
    m_input = fds[1];
    m_process = pid;
    return true;
}

bool ChildProcess::write(const char* data, size_t size, bool& stopped, std::string& error) {
    stopped = false;
    while (size > 0) {
        // A short write advances data and loops, and EINTR retries. Because onInterrupt ignores
        // SIGPIPE, a reader that has gone shows up here as EPIPE, which is reported through
        // stopped.
        const ssize_t n = ::write(int(m_input), data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            stopped = errno == EPIPE;
            error = std::strerror(errno);
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

void ChildProcess::closeInput() {
    if (m_input >= 0) ::close(int(m_input));
    m_input = -1;
}

int ChildProcess::finish() {
    // The input is closed before waiting so the child sees end of input; waiting on a child that
    // is still reading would never return.
    closeInput();
    if (m_process <= 0) return -1;
    int status = 0;
    pid_t done;
    // Retries a wait that a signal interrupted.
    while ((done = waitpid(pid_t(m_process), &status, 0)) < 0 && errno == EINTR) {
    }
    m_process = -1;
    // A child ended by a signal, or a failed waitpid, gives -1. m_process was reset above, so a
    // later finish or stop returns at once.
    return done > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ChildProcess::stop() {
    closeInput();
    if (m_process <= 0) return;
    ::kill(pid_t(m_process), SIGTERM);
    finish();
}

void onInterrupt(void (*handler)()) {
    g_interruptHandler = handler;
    // sa_flags stays zero, so without SA_RESTART a blocking call interrupted by the signal fails
    // with EINTR, which write and finish retry.
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A dead ffmpeg shows as a failed write, not as a killed capture, and a
    // file-size limit as a failed write too.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}
