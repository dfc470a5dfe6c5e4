#pragma once
// What the tools need of the operating system besides files (bx/files.h),
// each platform's in a file of its own (tools/common/system.cpp on Linux,
// tools/windows/system.cpp): temporary names, finding a program and running
// it with a pipe to its standard input, and Ctrl+C.

#include <cstddef>
#include <string>
#include <vector>

// A hidden name beside `path` that no other process uses (it carries this
// process's id): ".NAME.TAG-ID" in the folder of `path`.
std::string temporaryBeside(const std::string& path, const std::string& tag);

// The program `name` on the PATH ("ffmpeg"; ffmpeg.exe on Windows), or ""
// when there is none.
std::string findProgram(const std::string& name);

// Why no video can be made when findProgram("ffmpeg") finds none, and what
// to do instead: how ffmpeg is had on this platform.
extern const char* const kNoFfmpeg;

// A program started with a pipe to its standard input; its output goes
// where this process's goes. Destroying it stops a program still running.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts `args` (the program's path first). False with the reason.
    bool start(const std::vector<std::string>& args, std::string& error);
    // Writes every byte to its input. False when it cannot: `stopped` says
    // whether the program stopped taking its input, else `error` says why.
    bool write(const char* data, size_t size, bool& stopped, std::string& error);
    // Closes its input and waits for it to end: its exit status, 127 when
    // it could not be run, -1 when it ended otherwise (a signal).
    int finish();
    // Ends it now, if it runs, and waits for it.
    void stop();

private:
    void closeInput();
    // The platform's handles of the process and of the pipe's writing end.
    long long m_process = -1;
    long long m_input = -1;
};

// Calls `handler` on Ctrl+C or a request to terminate; the handler may only
// set a flag. A closed pipe or a file-size limit then shows as a failed
// write instead of ending the program.
void onInterrupt(void (*handler)());
