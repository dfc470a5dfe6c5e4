/*
 * Turns the program's arguments into a CommandLine. Help wins over everything else, then version.
 * After that each option sets part of the launch settings and marks the action Direct. The first
 * bad argument stops parsing with a message. The file also builds the usage and version texts.
 */
#include "commandline.h"

#include "locate.h"
#include "size.h"

#ifndef TIDEWANE_VERSION
#define TIDEWANE_VERSION "unknown"
#endif

CommandLine parseCommandLine(const std::vector<std::string>& args) {
    CommandLine line;
    // Marks the line as an error and returns a copy of it, so a caller can write `return
    // fail(...)`.
    auto fail = [&](const std::string& why) {
        line.action = CommandLine::Action::Error;
        line.error = why;
        return line;
    };
    // Help is looked for first, anywhere in the arguments. So "--bogus -h" shows help rather than
    // an error, and "--version --help" shows help.
    for (const std::string& a : args)
        if (a == "--help" || a == "-h") {
            line.action = CommandLine::Action::Help;
            return line;
        }
    for (const std::string& a : args)
        if (a == "--version") {
            line.action = CommandLine::Action::Version;
            return line;
        }
    bool fullscreen = false, windowed = false;
    // Every accepted option sets the action to Direct. With no arguments, the action stays as
    // CommandLine's default.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--fullscreen") {
            fullscreen = true;
            line.settings.windowed = 0;
        } else if (a == "--windowed") {
            windowed = true;
            line.settings.windowed = 1;
        } else if (a == "--size") {
            // The size is the next argument. The `++i` consumes it so the loop does not read it as
            // an option.
            if (i + 1 >= args.size()) return fail("--size needs a value, WIDTHxHEIGHT");
            const std::string& v = args[++i];
            int w = 0, h = 0;
            if (!parseSize(v, w, h)) return fail(sizeError("--size", v));
            line.settings.width = w;
            line.settings.height = h;
        } else {
            return fail("unknown option '" + a + "'");
        }
        line.action = CommandLine::Action::Direct;
    }
    // The conflict is checked only after all arguments are read, so it is refused in either order
    // even though the later flag already set `windowed`.
    if (fullscreen && windowed) return fail("--fullscreen and --windowed cannot both be given");
    return line;
}

// The usage's last sentence stops at "from the working" and is finished by kArchivePlaces, which
// starts with "folder, ...".
std::string commandLineUsage() {
    return std::string("usage: tidewane [--fullscreen | --windowed] [--size WxH]\n"
           "       tidewane --help | --version\n"
           "\n"
           "Plays the Tidewane demo. Without options a dialog asks for the resolution and\n"
           "full screen first. With any of these the show starts at once:\n"
           "\n"
           "  --fullscreen   full screen (at --size, default 640x400)\n"
           "  --windowed     in a window (the default)\n"
           "  --size WxH     window or screen size in pixels, e.g. 1920x1080\n"
           "\n"
           "Escape ends the show. The data archive tidewane.velk is read from the working\n") +
           kArchivePlaces;
}

std::string versionText(const char* program) {
    return std::string(program) + " " + TIDEWANE_VERSION + "\n" + kLicenceLine;
}
