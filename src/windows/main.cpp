// The show's entry point on Windows. The program belongs to the Windows
// subsystem, so no console window opens when it is started from Explorer;
// started from a console, its help, its version and its error lines go to
// that console, unless its output is redirected already. The command line
// reaches the program as UTF-8 (the manifest's code page). Linux's entry
// point is src/main.cpp.

#include "demo.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool usable(HANDLE handle) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

// Standard output and error go to the console the program was started
// from where they lead nowhere yet.
void useParentConsole() {
    const bool out = usable(GetStdHandle(STD_OUTPUT_HANDLE));
    const bool err = usable(GetStdHandle(STD_ERROR_HANDLE));
    if ((out && err) || !AttachConsole(ATTACH_PARENT_PROCESS)) return;
    if (!out) std::freopen("CONOUT$", "w", stdout);
    if (!err) std::freopen("CONOUT$", "w", stderr);
}

} // namespace

int main(int argc, char** argv) {
    useParentConsole();
    // A failed assertion aborts with the runtime's line on standard error,
    // never in a message box that would wait for a click.
    _set_error_mode(_OUT_TO_STDERR);
    return runProgram(std::vector<std::string>(argv + 1, argv + argc));
}
