// velkpack's cases that only Windows has (tests/velkpack_test.cpp runs
// there too): "\" separates the parts of a path as "/" does.

#include "support/files.h"

#include <gtest/gtest.h>

// An entry named with backslashes unpacks into its folders, as the same
// name with slashes does.
TEST(ExtractorOnWindows, BackslashesMakeFoldersAsSlashesDo) {
    TempDir dir;
    ScopedChdir here(dir.path());
    writeFile(dir / "sub/deeper/a.png", "A");
    writeFile(dir / "x.list", "2\nsub\\deeper\\a.png\nsub/deeper/a.png\n");
    const std::string velkpack = "'" + builtProgram("velkpack") + "' ";
    CommandResult r = runCommand(velkpack + "pack x.list x.velk");
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    r = runCommand(velkpack + "extract x.velk out");
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(readFile(dir / "out/sub/deeper/a.png"), "A");
}
