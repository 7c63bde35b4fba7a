// The recorded xterm-256color sessions of the replay test
// (tests/term/recordings) one after another, repeated to a size: a receive
// stream of real programs' screen traffic (vim, less, man, top, ls, git).
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace bench {

inline std::string xterm_sessions(size_t size, const std::string& recordings_dir) {
    std::string one;
    for (const char* name : {"vim.rec", "less.rec", "man.rec", "top.rec", "ls_color.rec",
                             "git_log_graph.rec", "status.rec", "vim_quit.rec"}) {
        std::ifstream f(recordings_dir + "/" + name, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        one += s.str();
    }
    std::string out;
    if (one.empty()) return out;
    while (out.size() < size) out += one;
    return out;
}

}  // namespace bench
