#pragma once
// Starting programs from the Windows tests (windows/files.cpp runs
// commands, windows/death.cpp runs the test program again). Strings are
// UTF-8.

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

// Variables set for a child on top of this process's environment, in order;
// an empty value sets the variable to the empty string.
using EnvironmentChanges = std::vector<std::pair<std::string, std::string>>;

// The handles a child reads and writes, inheritable; closed on destruction.
struct ChildStreams {
    ChildStreams();
    ~ChildStreams();
    ChildStreams(const ChildStreams&) = delete;
    ChildStreams& operator=(const ChildStreams&) = delete;

    HANDLE in;         // NUL
    HANDLE out;        // NUL until setOut
    HANDLE err;        // this process's standard error (NUL when it has none)
    // Output (or error) to the file `path`, made anew; false when it cannot be.
    bool setOut(const std::string& path);
    bool setErr(const std::string& path);
};

// Runs `arguments` (the program first; ".exe" is added to a name without an
// extension) in `folder` (empty: this process's working folder) and waits
// for it. Returns its exit code, or -1 with `error` set when it cannot start.
long runProcess(const std::vector<std::string>& arguments, const EnvironmentChanges& environment,
                const std::string& folder, const ChildStreams& streams, std::string& error);

// A text stream's bytes as a C program reads them in text mode, without the
// Ctrl-Z rule: each CR LF becomes LF.
std::string fromText(const std::string& bytes);

// The folder this process works in now (UTF-8).
std::string workingFolder();
