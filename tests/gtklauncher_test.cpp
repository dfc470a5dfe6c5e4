// The launcher through its GTK dialog when there is no display: Linux's
// alone (the rules are in launcher_test.cpp, which Windows builds too).

#include "dialog.h"
#include "launcher.h"
#include "support/death.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <unistd.h>

TEST(LauncherNoDisplay, ReportsFailureAndLeavesTheRecordUntouched) {
    DeathResult r = runInChild([] {
        alarm(60);  // a dialog that did show would wait for a user
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        std::cout << primaryDisplayModes().size() << "\n";
        LaunchSettings s = defaultLaunchSettings();
        s.width = 123;
        s.height = 45;
        s.windowed = 0;
        s.optionB = 1;
        const int result = runLauncher(&s);
        std::cout << result << " " << s.width << " " << s.height << " " << s.bitsPerPixel << " "
                  << s.windowed << " " << s.optionA << " " << s.optionB << " "
                  << s.windowedOption << "\n";
    });
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.out, "0\n-1 123 45 32 0 1 1 0\n");
}
