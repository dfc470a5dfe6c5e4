// The Windows programs as a viewer and a user of the tools meet them, run
// under Wine 8 on a private X server, in a Wine prefix of the build's own
// that shows every program in a virtual desktop (tests/windows/wine.sh):
// the launcher, the show to its end, Escape, the capture tool's frames
// against the native tool's, and the packer's bytes against the native
// packer's. Built where the Windows build is (cmake/windows.cmake); the
// programs come from BUILD/windows-obj/bin.

#include "support/display.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <unistd.h>

namespace {

const char* const kLauncherTitle = "Velk demo launcher";
const char* const kShowTitle = "Velk :: Tidewane";

std::string windowsProgram(const std::string& name) {
    return std::string(TIDEWANE_BINARY_DIR) + "/windows-obj/bin/" + name + ".exe";
}

std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

class WindowsPrograms : public ::testing::Test {
protected:
    static std::string prefix() { return std::string(TIDEWANE_BINARY_DIR) + "/windows-obj/wine-desktop"; }

    void SetUp() override {
        ASSERT_TRUE(usePrivateDisplay(1280, 1024)) << "cannot start Xvfb";
        ASSERT_TRUE(fileExists(windowsProgram("tidewane"))) << "build it with scripts/windows-build";
        // A prefix whose programs run in a virtual desktop, as on a
        // desktop with a window manager; its first making takes a while.
        const std::string command = ". " + quoted(std::string(TIDEWANE_SOURCE_DIR) + "/tests/windows/wine.sh") +
                                    " && wine_prefix " + quoted(prefix()) + " 1280x1024";
        ASSERT_EQ(std::system(("bash -c " + quoted(command)).c_str()), 0) << "no Wine prefix";
        m_archive = std::string(TIDEWANE_BINARY_DIR) + "/tidewane.velk";
    }

    // Every program of the prefix ends with the test: the next test's run
    // its own X server.
    void TearDown() override {
        std::system(("WINEPREFIX=" + quoted(prefix()) + " /usr/lib/wine/wineserver -k 2>/dev/null; WINEPREFIX=" +
                     quoted(prefix()) + " /usr/lib/wine/wineserver -w").c_str());
    }

    std::unique_ptr<Process> run(const std::string& program, const std::vector<std::string>& args) {
        std::vector<std::string> argv = {"/usr/lib/wine/wine64", windowsProgram(program)};
        argv.insert(argv.end(), args.begin(), args.end());
        std::unique_ptr<Process> p(new Process(
            argv, m_folder.path(),
            {"WINEPREFIX=" + prefix(), "WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml="}));
        EXPECT_TRUE(p->started());
        return p;
    }

    // Copies the built archive into the working folder, as the release zip
    // puts it beside the program.
    void archiveInFolder() { writeFile(m_folder / "tidewane.velk", readFile(m_archive)); }

    TempDir m_folder;
    std::string m_archive;
};

// The size of the part of a window that OpenGL draws into: Wine draws a
// window's frame itself in a virtual desktop and gives the inside an X
// window of its own, the window's one child.
std::pair<int, int> drawnSize(unsigned long window) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return {0, 0};
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window inside = window;
    if (XQueryTree(d, window, &root, &parent, &children, &count) && count == 1) inside = children[0];
    if (children) XFree(children);
    XWindowAttributes attributes{};
    XGetWindowAttributes(d, inside, &attributes);
    XCloseDisplay(d);
    return {attributes.width, attributes.height};
}

// Gives the window the keyboard and presses `key` once it is on the
// screen: a window is named before it is mapped, and focusing it then is
// refused.
bool pressWhenShown(unsigned long window, const std::string& key) {
    const double end = monotonicSeconds() + slowed(10);
    while (!windowViewable(window) && monotonicSeconds() < end) usleep(20000);
    return pressKey(window, key);
}

TEST_F(WindowsPrograms, LauncherEscapeEndsWithStatusOneAndOpensNoShow) {
    archiveInFolder();
    auto show = run("tidewane", {});
    const unsigned long dialog = waitForWindow(kLauncherTitle, 60);
    ASSERT_NE(dialog, 0u) << show->report();
    ASSERT_TRUE(pressWhenShown(dialog, "Escape"));
    ASSERT_TRUE(show->waitFor(20)) << show->report();
    EXPECT_EQ(show->exitStatus(), 1);
    EXPECT_EQ(waitForWindow(kShowTitle, 0), 0u);
}

// Enter runs the show at the size the launcher preselected (640x400, which
// the virtual desktop offers); Escape during the timeline ends it at once.
TEST_F(WindowsPrograms, LauncherEnterPlaysAtTheChosenSizeAndEscapeEndsTheShow) {
    archiveInFolder();
    auto show = run("tidewane", {});
    const unsigned long dialog = waitForWindow(kLauncherTitle, 60);
    ASSERT_NE(dialog, 0u) << show->report();
    ASSERT_TRUE(pressWhenShown(dialog, "Return"));
    const unsigned long window = waitForWindow(kShowTitle, 60);
    ASSERT_NE(window, 0u) << show->report();
    EXPECT_EQ(drawnSize(window), std::make_pair(640, 400));
    // The intro takes about 6 s and cannot be cut short.
    sleep(10);
    ASSERT_TRUE(show->running()) << show->err();
    ASSERT_TRUE(pressWhenShown(window, "Escape"));
    ASSERT_TRUE(show->waitFor(10)) << show->report();
    EXPECT_EQ(show->exitStatus(), 0) << show->err();
}

TEST_F(WindowsPrograms, ShowPlaysToItsEndByItself) {
    archiveInFolder();
    auto show = run("tidewane", {"--windowed", "--size", "320x200"});
    ASSERT_NE(waitForWindow(kShowTitle, 60), 0u) << show->report();
    // 165 s of music after the intro, on the silent clock where Wine has no
    // sound output.
    ASSERT_TRUE(show->waitFor(300)) << show->report();
    EXPECT_EQ(show->exitStatus(), 0) << show->err();
}

// Frames at 320x200, 60 a second, against the native capture tool's. The
// programs draw through Wine's OpenGL onto the same Mesa rasteriser, so
// frames of the programs alone are the same bytes; pictures are compressed
// to DXT by stb's compressor here and by the texture library's natively,
// which moves pixels at sharp edges. Measured, as the mean over the pixels
// of their largest channel difference and the largest: intro 0.054 and 31,
// the credits 1.28 and 28, the column's lyric 0.098 and 20, the noisy box's
// 0.096 and 28 (of 255).
TEST_F(WindowsPrograms, CaptureDrawsTheNativeToolsFrames) {
    struct Moment {
        double at;
        const char* what;
        bool pictures;
    };
    const Moment moments[] = {{5.2, "intro, logo", true},     {12.0, "cloud", false},
                              {18.85, "after the first flash", false}, {40.0, "lattice", false},
                              {75.0, "credits", true},         {100.0, "column with a lyric", true},
                              {120.0, "noisy box", true}};
    for (const Moment& m : moments) {
        const std::string from = std::to_string(m.at), to = std::to_string(m.at + 0.5 / 60);
        // Greek letters in the folder's name, which no Western code page
        // holds: the programs take UTF-8 paths (their manifest's code page).
        const std::string native = m_folder / ("native-" + from), windows = "κύμα-" + from;
        Process reference({builtProgram("tidewane-capture"), "--headless", "--archive", m_archive, "--size",
                           "320x200", "--from", from, "--to", to, "--out", native},
                          m_folder.path());
        auto capture = run("tidewane-capture", {"--archive", m_archive, "--size", "320x200", "--from", from,
                                                "--to", to, "--out", windows});
        ASSERT_TRUE(reference.waitFor(120) && reference.exitStatus() == 0) << reference.err();
        ASSERT_TRUE(capture->waitFor(120)) << capture->report();
        ASSERT_EQ(capture->exitStatus(), 0) << capture->err();
        const int frame = int(m.at * 60 + 0.999);
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%06d.png", frame);
        Image want, got;
        ASSERT_TRUE(readPng(native + name, want)) << m.what;
        ASSERT_TRUE(readPng(m_folder / windows + name, got)) << m.what;
        ASSERT_EQ(got.width, want.width);
        ASSERT_EQ(got.height, want.height);
        double sum = 0;
        int largest = 0;
        for (int y = 0; y < want.height; ++y)
            for (int x = 0; x < want.width; ++x) {
                const int d = channelDistance(want.pixel(x, y), got.pixel(x, y));
                sum += d;
                largest = std::max(largest, d);
            }
        const double mean = sum / (want.width * want.height);
        if (m.pictures) {
            EXPECT_LE(mean, 2.0) << m.what;
            EXPECT_LE(largest, 48) << m.what;
        } else {
            EXPECT_EQ(largest, 0) << m.what << " (mean " << mean << ")";
        }
    }
}

// A packing list written on Windows (CR LF line ends, a Greek name) packs
// into exactly the bytes that the Linux packer makes of the same list, and
// the archive lists the same.
TEST_F(WindowsPrograms, PackerMakesTheLinuxPackersBytesFromACrLfList) {
    writeFile(m_folder / "a.bin", randomBytes(70000, 1));
    writeFile(m_folder / "sub/b.png", randomBytes(300, 2));
    writeFile(m_folder / "unix.txt", "2\na.bin\nsub/b.png\n");
    writeFile(m_folder / "λίστα.txt", "2\r\na.bin\r\nsub/b.png\r\n");
    Process linux({builtProgram("velkpack"), "pack", "unix.txt", "unix.velk"}, m_folder.path());
    ASSERT_TRUE(linux.waitFor(30) && linux.exitStatus() == 0) << linux.err();
    auto pack = run("velkpack", {"pack", "λίστα.txt", "windows.velk"});
    ASSERT_TRUE(pack->waitFor(60)) << pack->report();
    ASSERT_EQ(pack->exitStatus(), 0) << pack->err();
    EXPECT_EQ(readFile(m_folder / "windows.velk"), readFile(m_folder / "unix.velk"));
    auto list = run("velkpack", {"list", "windows.velk"});
    ASSERT_TRUE(list->waitFor(60)) << list->report();
    EXPECT_EQ(list->out(), "a.bin\t70000\r\nsub/b.png\t300\r\n");
}

} // namespace
