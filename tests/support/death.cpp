// runInChild with fork (Windows has its own, windows/death.cpp; the shared
// helpers are in common.cpp).

#include "support/death.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sys/wait.h>
#include <unistd.h>

DeathResult runInChild(const std::function<void()>& body) {
    // Flushing before the fork keeps buffered parent output from being copied into the child and
    // written twice.
    std::cout.flush();
    std::fflush(nullptr);
    int fds[2];
    DeathResult result;
    if (pipe(fds) != 0) return result;
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // Only standard output goes into the pipe; standard error stays shared with the parent.
        dup2(fds[1], STDOUT_FILENO);
        close(fds[1]);
        body();
        std::cout.flush();
        std::fflush(nullptr);
        // _exit skips the exit handlers and static destructors of the copied test process.
        _exit(0);
    }
    close(fds[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof(buffer))) > 0) result.out.append(buffer, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // exitStatus stays -1 when a signal ended the child.
    result.aborted = WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT;
    if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
    return result;
}
