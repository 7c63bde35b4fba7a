/*
 * Lists a terminal type's string capabilities and expands single ones. infocmp supplies only the
 * names; the values come from tigetstr, which reads the terminal that setupterm made current, so
 * setupterm has to run first.
 */
#include "terminfo_caps.h"

#include <cstdio>
#include <memory>

#include <curses.h>
#include <term.h>

namespace termtest {

std::vector<TerminfoCap> terminfo_strings(const std::string& term) {
    std::vector<TerminfoCap> out;
    int err = 0;
    if (setupterm(const_cast<char*>(term.c_str()), 1, &err) != OK) return out;
    const std::string cmd = "infocmp -1 " + term + " 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
    if (!p) return out;
    char line[1024];
    while (std::fgets(line, sizeof line, p.get())) {
        std::string s(line);
        const size_t start = s.find_first_not_of(" \t");
        const size_t eq = s.find('=');
        // Booleans stand alone and numbers are written with "#", so a line without "=" holds no
        // string capability.
        if (start == std::string::npos || eq == std::string::npos || s[start] == '#') continue;
        const std::string name = s.substr(start, eq - start);
        char* v = tigetstr(const_cast<char*>(name.c_str()));
        // tigetstr gives -1 for a name that is no string capability and null for one the entry
        // lacks.
        if (v == nullptr || v == reinterpret_cast<char*>(-1)) continue;
        out.push_back({name, v});
    }
    del_curterm(cur_term);
    return out;
}

std::string terminfo_expand(const std::string& cap, const int p[9]) {
    const char* e = tiparm(cap.c_str(), p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]);
    std::string s = e ? e : "";
    for (size_t at; (at = s.find("$<")) != std::string::npos;) {
        // A padding mark with no closing ">" takes the rest of the string with it.
        const size_t end = s.find('>', at);
        s.erase(at, end == std::string::npos ? std::string::npos : end - at + 1);
    }
    return s;
}

}  // namespace termtest
