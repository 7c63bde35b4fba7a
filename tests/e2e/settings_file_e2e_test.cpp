// The real program with a korvex.conf beside its setup file: a key it knows
// takes effect, the lines it did not use are named in one notice at start.
#include <gtest/gtest.h>

#include <string>

#include "e2e/e2e_common.h"
#include "e2e/tmux.h"
#include "rig/pty_peer.h"
#include "rig/tempdir.h"

namespace {

TEST(SettingsFileE2E, AKnownKeyWorksAndTheRestIsNamedOnce) {
    rig::TempDir dir;
    ASSERT_NO_FATAL_FAILURE(e2e::prepare_setup(dir));
    dir.write("korvex.conf", "# the host speaks Latin-1\nCOM1.charset = latin-1\nfrob = 1\n");
    rig::PtyPeer host;
    e2e::Tmux tm(e2e::korvex() + " /s --com1=" + host.slave_path(), dir.path(),
                 "HOME=" + dir.path() + " ");
    ASSERT_TRUE(tm.wait_for("korvex.conf: 1 line was not used")) << tm.screen();
    EXPECT_TRUE(tm.wait_for("line 3: unknown key frob")) << tm.screen();
    tm.keys("Enter");
    ASSERT_TRUE(tm.wait_for("Alt-H for help")) << tm.screen();
    host.receive(500);  // the modem init string
    // E9 is e acute in Latin-1 (theta in CP437, the TTY default).
    host.send("caf\xe9!\r\n");
    EXPECT_TRUE(tm.wait_for("caf\xc3\xa9!")) << tm.screen();
    EXPECT_EQ(tm.screen().find("not used"), std::string::npos) << tm.screen();
    EXPECT_EQ(dir.read("korvex.conf"),
              "# the host speaks Latin-1\nCOM1.charset = latin-1\nfrob = 1\n");
    tm.quit();
    EXPECT_TRUE(tm.wait_exit()) << tm.screen();
}

}  // namespace
