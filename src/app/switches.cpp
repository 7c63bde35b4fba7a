#include "app/switches.h"

#include <cstring>

Switches parse_switches(int argc, const char* const* argv) {
    Switches s;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "/m") == 0) {
            if (!s.start_chat) s.start_host = true;
        } else if (std::strcmp(a, "/t") == 0) {
            if (!s.start_host) s.start_chat = true;
        } else if (std::strcmp(a, "/s") == 0) {
            s.show_about = false;
        } else if (std::strncmp(a, "--com", 5) == 0 && a[5] >= '1' && a[5] <= '4' && a[6] == '=') {
            s.com_spec[static_cast<size_t>(a[5] - '1')] = a + 7;
        } else if (std::strncmp(a, "--charset=", 10) == 0) {
            s.charset = a + 10;
        } else if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
            s.help = true;
        } else if (std::strcmp(a, "--version") == 0) {
            s.version = true;
        }
    }
    return s;
}
