// Sessions of real programs recorded with TERM=xterm-256color on 80x24
// (tools/record_xterm.py), replayed through Xterm and libvterm and compared
// cell by cell.
#include <fstream>
#include <sstream>

#include "xterm_fixture.h"

namespace {

std::string recording(const std::string& name) {
    std::ifstream f(std::string(KX_SOURCE_DIR) + "/tests/term/recordings/" + name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class XtermReplay : public termtest::XtermBeside {};

TEST_F(XtermReplay, RecordedSessionsAsLibvtermShowsThem) {
    for (const char* name : {"ls_color.rec", "git_log_graph.rec", "less.rec", "vim.rec", "man.rec",
                             "top.rec", "status.rec", "vim_quit.rec"}) {
        SCOPED_TRACE(name);
        const std::string bytes = recording(name);
        ASSERT_GT(bytes.size(), 500u);
        start();
        both_utf8(bytes);
        EXPECT_EQ(differences(), "");
        EXPECT_EQ(vt->alternate(), ref->alt());
    }
}

}  // namespace
