// The real program in tmux, which sends a paste bracketed only to a program
// that switched bracketed paste on: the pasted text reaches the host as it
// was, an ESC in it included (unbracketed, ESC h would be Alt-H, help).
#include <gtest/gtest.h>

#include <string>

#include "e2e/e2e_common.h"
#include "e2e/tmux.h"
#include "rig/pty_peer.h"
#include "rig/tempdir.h"

namespace {

TEST(PasteE2E, ABracketedPasteGoesToTheHostAsText) {
    rig::TempDir dir;
    ASSERT_NO_FATAL_FAILURE(e2e::prepare_setup(dir));
    rig::PtyPeer peer;
    e2e::Tmux tm(e2e::korvex() + " /s --com1=" + peer.slave_path(), dir.path(),
                 "HOME=" + dir.path() + " ");
    ASSERT_TRUE(tm.wait_for("Alt-H for help")) << tm.screen();
    e2e::run("tmux -L " + tm.session() + " set-buffer -- \"$(printf 'ls\\033hx\\nok')\"");
    e2e::run("tmux -L " + tm.session() + " paste-buffer -p -t " + tm.session());
    EXPECT_EQ(peer.receive(3000, "ok"), "ls\x1bhx\rok");
    EXPECT_EQ(tm.screen().find("ABC's of Korvex"), std::string::npos) << "no Alt-H: " << tm.screen();
    tm.quit();
    EXPECT_TRUE(tm.wait_exit());
}

}  // namespace
