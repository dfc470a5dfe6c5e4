// The show's command line and where it finds its archive: the choices apart
// from any window, and the built program run without a display.

#include "support/files.h"

#include "commandline.h"
#include "locate.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace {

using Action = CommandLine::Action;

// Takes the arguments alone, without a program name: a bare word such as "show" is rejected rather
// than skipped as argv[0] would be.
CommandLine parse(std::vector<std::string> args) {
    return parseCommandLine(args);
}

} // namespace

// No arguments keeps the dialog with the default settings, and any single display flag switches to
// a direct start.
TEST(CommandLine, EachFlagSetsItsSettingAndSkipsTheDialog) {
    const LaunchSettings defaults = defaultLaunchSettings();
    CommandLine none = parse({});
    EXPECT_EQ(none.action, Action::Dialog);
    EXPECT_EQ(none.settings.width, defaults.width);

    CommandLine full = parse({"--fullscreen"});
    EXPECT_EQ(full.action, Action::Direct);
    EXPECT_EQ(full.settings.windowed, 0);
    // Without --size the size stays 640 by 400, the same size the launcher tests get from the
    // defaults.
    EXPECT_EQ(full.settings.width, 640);
    EXPECT_EQ(full.settings.height, 400);

    CommandLine window = parse({"--windowed"});
    EXPECT_EQ(window.action, Action::Direct);
    EXPECT_EQ(window.settings.windowed, 1);

    // The size and the mode flag combine in either order, each setting only its own fields.
    CommandLine party = parse({"--size", "1920x1080", "--fullscreen"});
    EXPECT_EQ(party.action, Action::Direct);
    EXPECT_EQ(party.settings.width, 1920);
    EXPECT_EQ(party.settings.height, 1080);
    EXPECT_EQ(party.settings.windowed, 0);
    // What the dialog would have kept stays as the defaults.
    EXPECT_EQ(party.settings.bitsPerPixel, defaults.bitsPerPixel);

    // Help and version win over every other argument, even an unknown one that would otherwise
    // make an error.
    EXPECT_EQ(parse({"--fullscreen", "--help"}).action, Action::Help);
    EXPECT_EQ(parse({"--version", "--bogus"}).action, Action::Version);
}

TEST(CommandLine, BadOptionsAndSizesAreErrors) {
    // Each list is one rejected case: an unknown flag, a bare word, --size with no value or no
    // height, a zero width, a negative height, a width past the limit, three parts, and both mode
    // flags together.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--bogus"}, {"show"}, {"--size"}, {"--size", "640"},
                                               {"--size", "0x400"}, {"--size", "640x-4"},
                                               {"--size", "99999x400"}, {"--size", "640x400x2"},
                                               {"--fullscreen", "--windowed"}}) {
        CommandLine line = parse(args);
        // args.back() labels a failure with the argument that should have caused it.
        EXPECT_EQ(line.action, Action::Error) << args.back();
        EXPECT_FALSE(line.error.empty()) << args.back();
    }
}

TEST(CommandLine, TheProgramAnswersWithoutADisplayAndOpensNothingOnBadOptions) {
    // The "DISPLAY= " prefix empties DISPLAY for that command only, so any attempt to open a
    // dialog or window fails instead of appearing.
    const std::string show = "DISPLAY= " + builtProgram("tidewane");
    CommandResult r = runCommand(show + " --version");
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.out, versionText() + "\n");
    // The version text is the program name with a three-part number, then one line that mentions
    // the MIT licence.
    EXPECT_TRUE(std::regex_match(
        r.out, std::regex("tidewane [0-9]+\\.[0-9]+\\.[0-9]+\n[^\n]*MIT licence[^\n]*\n")))
        << r.out;
    r = runCommand(show + " --help");
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_NE(r.out.find("--fullscreen"), std::string::npos) << r.out;
    // Without a display anything that opened a dialog or a window would end
    // with status 1 and say so; a bad option ends with 2 and the usage.
    for (const char* bad : {" --size 640", " --fulscreen", " --fullscreen --windowed"}) {
        r = runCommand(show + bad);
        EXPECT_EQ(r.exitStatus, 2) << bad;
        EXPECT_NE(r.err.find("usage: tidewane"), std::string::npos) << bad << ": " << r.err;
        // No windowing-system message shows that the program stopped before it tried to open a
        // display.
        EXPECT_EQ(r.err.find("windowing system"), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

TEST(ArchiveSearch, TheWorkingFolderWinsThenBesideTheProgramThenTheDataFolder) {
    TempDir work, program, data;
    writeFile(program / "tidewane.velk", "beside");
    writeFile(data / "tidewane.velk", "installed");
    // The empty entry stands for the working folder; the test expects the working folder's copy to
    // win whatever order the folders are passed in.
    const std::vector<std::string> candidates =
        archiveCandidates("tidewane.velk", {program.path(), "", data.path()});
    ASSERT_EQ(candidates.size(), 3u);
    ScopedChdir here(work.path());
    // The working folder has no archive yet, so the copy beside the program is found.
    EXPECT_EQ(firstReadable(candidates, "tidewane.velk"), program / "tidewane.velk");
    writeFile(work / "tidewane.velk", "here");
    // The bare relative name is returned, and it resolves against the folder that ScopedChdir made
    // current.
    EXPECT_EQ(firstReadable(candidates, "tidewane.velk"), "tidewane.velk");
    // A folder of that name is not the archive.
    ASSERT_EQ(std::remove((work / "tidewane.velk").c_str()), 0);
    // A folder with the archive's name in the working folder must be passed over, so the data
    // folder's copy is found.
    ASSERT_TRUE(std::filesystem::create_directory(work / "tidewane.velk"));
    ASSERT_EQ(std::remove((program / "tidewane.velk").c_str()), 0);
    EXPECT_EQ(firstReadable(candidates, "tidewane.velk"), data / "tidewane.velk");
    ASSERT_EQ(std::remove((data / "tidewane.velk").c_str()), 0);
    // When no candidate is readable, firstReadable falls back to the bare name.
    EXPECT_EQ(firstReadable(candidates, "tidewane.velk"), "tidewane.velk");
}

TEST(ArchiveSearch, TheCaptureFindsTheArchiveBesideItFromAnyFolder) {
    // The built archive lies beside the built programs; this folder has none.
    TempDir elsewhere;
    // Running from an empty temporary folder proves that the capture program finds the archive
    // beside its own executable rather than in the working folder; the tiny size, frame rate and
    // end time keep the run short.
    CommandResult r = runCommand("cd " + elsewhere.path() + " && DISPLAY= " +
                                 builtProgram("tidewane-capture") +
                                 " --size 16x10 --fps 4 --to 0.25 --out frames");
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    // Frames are numbered from zero with six digits.
    EXPECT_TRUE(fileExists(elsewhere / "frames/frame-000000.png"));
}
