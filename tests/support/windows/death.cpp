// runInChild on Windows, standing in for the POSIX one (death.cpp): there
// is no fork, so the child is this test program run again for the current
// test alone, as gtest's death tests do on Windows. The child counts the
// test's calls of runInChild, passes over those before the one it was
// started for, and runs that one's body with its standard output going to
// a file; its standard output before that goes to NUL. It ends with
// _exit(0) after the body, or with kAborted when abort() raises SIGABRT.
// The child works in the folder the program started in, and its temporary
// folders go into a folder of the call's, removed afterwards.

#include "support/death.h"

#include "support/files.h"
#include "support/windows/process.h"
#include "windows/text.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace {

// The child's exit code after SIGABRT: outside 0 to 255, so that no
// exit(n) is taken for an abort.
const long kAborted = 0xAB07;

const char* const kCallVariable = "TIDEWANE_CHILD_CALL";
const char* const kOutVariable = "TIDEWANE_CHILD_OUT";

const std::string startFolder = workingFolder();

std::string currentTest() {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    return test ? std::string(test->test_suite_name()) + "." + test->name() : std::string();
}

// The number of this call of runInChild within the current test, from 1.
int callNumber() {
    static std::string test;
    static int calls = 0;
    const std::string now = currentTest();
    if (now != test) {
        test = now;
        calls = 0;
    }
    return ++calls;
}

void onAbort(int) {
    _exit(int(kAborted));
}

std::string thisProgram() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, &path[0], DWORD(path.size()));
        if (n < path.size()) return narrow(path.data(), n);
        path.resize(path.size() * 2);
    }
}

// In the child, at the call it was started for: standard output to the
// file, in text mode as a program's is.
[[noreturn]] void runHere(const std::function<void()>& body, const char* out) {
    std::cout.flush();
    std::fflush(nullptr);
    const int fd = _wopen(widen(out).c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_TEXT,
                          _S_IREAD | _S_IWRITE);
    if (fd < 0 || _dup2(fd, 1) != 0) {
        std::fprintf(stderr, "runInChild: cannot write %s\n", out);
        _exit(125);
    }
    _close(fd);
    _setmode(1, _O_TEXT);
    SetStdHandle(STD_OUTPUT_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(1)));
    std::signal(SIGABRT, onAbort);
    body();
    std::cout.flush();
    std::fflush(nullptr);
    _exit(0);
}

} // namespace

DeathResult runInChild(const std::function<void()>& body) {
    const int call = callNumber();
    DeathResult result;
    if (const char* wanted = std::getenv(kCallVariable)) {
        // The child: the calls before its own have run in the parent.
        if (std::atoi(wanted) == call) runHere(body, std::getenv(kOutVariable));
        return result;
    }
    TempDir scratch;
    const std::string out = scratch / "out";
    ChildStreams streams;
    std::string error;
    const long code = runProcess({thisProgram(), "--gtest_filter=" + currentTest()},
                                 {{kCallVariable, std::to_string(call)},
                                  {kOutVariable, out},
                                  {"TMP", scratch.path()},
                                  {"TEMP", scratch.path()}},
                                 startFolder, streams, error);
    if (code == -1) {
        std::fprintf(stderr, "runInChild: %s\n", error.c_str());
        return result;
    }
    result.aborted = code == kAborted;
    if (!result.aborted) result.exitStatus = int(code);
    if (fileExists(out))
        result.out = fromText(readFile(out));
    else
        std::fprintf(stderr, "runInChild: the child ended (%ld) before call %d of %s\n", code, call,
                     currentTest().c_str());
    return result;
}
