// The program's directories and path helpers.
#pragma once

#include <string>

struct Dirs {
    std::string start_dir;   // current directory at start
    std::string help_dir;    // where help.dat was found; setup file, phone list live here
    std::string work_dir;    // where the file dialogs start
    std::string script_dir;  // where scripts without a usable path are looked for
};
Dirs& dirs();

// dir + "/" + name, with no second "/" when dir already ends with one.
std::string path_join(const std::string& dir, const std::string& name);
// 0 the drive may be written, 1 not ready, 2 write-protected. Always 0 here.
int drive_check(const std::string& path);
