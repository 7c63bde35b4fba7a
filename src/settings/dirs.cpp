#include "settings/dirs.h"

#include "settings/context.h"

Dirs& dirs() { return settings::context().dirs; }

std::string path_join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

// There are no removable drives to probe: every path may be written, and a
// file that cannot be created is reported as a write-protected disk.
int drive_check(const std::string&) { return 0; }
